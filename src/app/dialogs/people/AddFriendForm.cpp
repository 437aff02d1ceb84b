/*
 * Sends a friend request or a team application with a short note, one window per target. The list
 * class looks for an open window of the same user or team, creates one if there is none, fills its
 * public fields and then calls UpdateDisplay, which turns them into title and text. OK passes the
 * note to the client and closes the window, which deletes itself; a failed send leaves it open.
 * The list holds guarded pointers, so a window closed by the user needs no deregistration.
 */
#include "app/dialogs/people/AddFriendForm.h"

#include "app/services/ShellServices.h"
#include "gfx/VclColors.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QVBoxLayout>

namespace zam::app {

namespace {

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// QPlainTextEdit has no length limit of its own, so the text is cut after each change. The end is
// what goes, wherever the insertion was: with a limit of 200, pasting 50 characters at the front
// of a full box drops the last 50 of the old text. Length counts UTF-16 units.
void LimitPlainTextLength(QPlainTextEdit *edit, int maxLength)
{
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, maxLength] {
        const QString text = edit->toPlainText();
        if (text.size() <= maxLength)
            return;
        // Without the blocker, setPlainText would emit textChanged and enter this handler again.
        QSignalBlocker block(edit);
        edit->setPlainText(text.left(maxLength));
        edit->moveCursor(QTextCursor::End);
    });
}

// A null last means that no other window of the list is open; NextWindowPosition is then given no
// rectangle to follow. Without a primary screen an area of 1024 by 768 is assumed.
void PlaceAfter(QWidget *form, QWidget *last)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QRect lastRect = last ? last->frameGeometry() : QRect();
    form->move(NextWindowPosition(last ? &lastRect : nullptr, form->size(), area));
}

TAddFriendForm::TAddFriendForm(IPeopleClient &client, IUserNotices &notices,
                               std::function<void(const QString &)> showUser, QWidget *parent)
    : TZamtrelSkinForm(parent)
    , m_client(client)
    , m_notices(notices)
    , m_showUser(std::move(showUser))
{
    setObjectName(QStringLiteral("AddFriendForm"));
    // Closing frees the window, so code that continues after a possible close must hold a QPointer
    // to it.
    setAttribute(Qt::WA_DeleteOnClose);
    // Its own top-level window above the others; it does not follow the main window.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("添加好友"));
    SetSizeable(false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlClient"));
    m_panel->setAutoFillBackground(true);
    m_panel->setFixedSize(385, 239);
    outer->addWidget(m_panel);
    auto *v = new QVBoxLayout(m_panel);
    v->setContentsMargins(12, 10, 12, 10);
    lbInformation = new QLabel(m_panel);
    lbInformation->setObjectName(QStringLiteral("lbInformation"));
    // Names come from other users: never read as markup.
    lbInformation->setTextFormat(Qt::PlainText);
    lbInformation->setWordWrap(true);
    lbInformation->setMinimumHeight(32);
    v->addWidget(lbInformation);
    GroupBox1 = new QGroupBox(QStringLiteral(" 附加说明 "), m_panel);
    auto *g = new QVBoxLayout(GroupBox1);
    mmTag = new QPlainTextEdit(GroupBox1);
    mmTag->setObjectName(QStringLiteral("mmTag"));
    LimitPlainTextLength(mmTag, MaxNoteLength);
    g->addWidget(mmTag);
    v->addWidget(GroupBox1, 1);
    auto *buttons = new QHBoxLayout;
    btSeeDetail = new QPushButton(QStringLiteral("查看资料"), m_panel);
    btSeeDetail->setObjectName(QStringLiteral("btSeeDetail"));
    btOK = new QPushButton(QStringLiteral("确定"), m_panel);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("取消"), m_panel);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btSeeDetail);
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    v->addLayout(buttons);
    connect(btOK, &QPushButton::clicked, this, &TAddFriendForm::btOKClick);
    connect(btSeeDetail, &QPushButton::clicked, this, &TAddFriendForm::btSeeDetailClick);
    connect(btCancel, &QPushButton::clicked, this, &QWidget::close);
    adjustSize();
}

// Call it after the public fields are set or changed; nothing else carries them into the widgets.
// Both branches set title, text and button, so a window can change from one kind to the other.
void TAddFriendForm::UpdateDisplay()
{
    if (IsJoinTeam) {
        setWindowTitle(QStringLiteral("添加群组"));
        // The two-argument arg() fills both places in one pass, so a team name that contains "%2"
        // appears as it is.
        lbInformation->setText(QStringLiteral("申请加入群组 %1<%2> 。").arg(TeamName, TeamID));
        btSeeDetail->hide();
    } else {
        setWindowTitle(QStringLiteral("添加好友"));
        lbInformation->setText(QStringLiteral("添加 %1<%2> 为好友。").arg(DisplayName, UserID));
        btSeeDetail->show();
    }
}

// The base class goes first because FormColor() is read after it. The panel paints its own
// background over the form, so it needs the colour too.
void TAddFriendForm::ChangeSkinColor(TColor Color)
{
    TZamtrelSkinForm::ChangeSkinColor(Color);
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, TColorToQColor(FormColor()));
    m_panel->setPalette(pal);
}

void TAddFriendForm::btOKClick()
{
    const QString note = mmTag->toPlainText().trimmed().left(MaxNoteLength);
    // The form may be destroyed while the notice is up, for example by CloseAll; the guard keeps
    // close() from running on a dead object.
    QPointer<TAddFriendForm> self(this);
    try {
        if (IsJoinTeam)
            m_client.SendWebGroupApply(TeamID, note);
        else
            m_client.AddFriend(UserID, note, false);
    } catch (const std::exception &e) {
        // The window stays open with the note in it, so the user can try again.
        m_notices.Information(QStringLiteral("提示"), errorText(e));
        return;
    }
    hide();
    const QString done =
        IsJoinTeam ? QStringLiteral("已向群组 %1<%2> 的管理员发送了申请加入群组的请求。").arg(TeamName, TeamID)
                   : QStringLiteral("已向 %1<%2> 发送了添加好友的请求。").arg(DisplayName, UserID);
    m_notices.Information(QStringLiteral("提示"), done);
    if (self)
        close();
}

void TAddFriendForm::btSeeDetailClick()
{
    if (m_showUser)
        m_showUser(UserID);
}

TAddFriendForms::TAddFriendForms(IPeopleClient &client, IUserNotices &notices,
                                 std::function<void(const QString &)> showUser)
    : m_client(client)
    , m_notices(notices)
    , m_showUser(std::move(showUser))
{
}

TAddFriendForms::~TAddFriendForms()
{
    CloseAll();
}

// The windows get no parent and keep references to the client and the notices, so both must
// outlive them.
TAddFriendForm *TAddFriendForms::create()
{
    return m_open.Create(m_client, m_notices, m_showUser);
}

// Logins are compared without regard to case: "Bob" and "bob" share one window, and a note already
// typed there is kept. An empty display name falls back to the login, which then reads "bob<bob>".
TAddFriendForm *TAddFriendForms::ShowAddFriendForm(const QString &loginName, const QString &displayName)
{
    TAddFriendForm *form = nullptr;
    for (TAddFriendForm *f : Forms())
        if (f->UserID.compare(loginName, Qt::CaseInsensitive) == 0)
            form = f;
    const bool found = form != nullptr;
    if (!form)
        form = create();
    form->IsJoinTeam = false;
    form->UserID = loginName;
    form->DisplayName = displayName.isEmpty() ? loginName : displayName;
    form->UpdateDisplay();
    form->show();
    if (found) {
        form->raise();
        form->activateWindow();
    }
    return form;
}

// Unlike logins, team ids must match exactly, including case.
TAddFriendForm *TAddFriendForms::ShowJoinTeamForm(const QString &teamId, const QString &teamName)
{
    TAddFriendForm *form = nullptr;
    for (TAddFriendForm *f : Forms())
        if (f->TeamID == teamId)
            form = f;
    const bool found = form != nullptr;
    if (!form)
        form = create();
    form->IsJoinTeam = true;
    form->TeamID = teamId;
    form->TeamName = teamName;
    form->UpdateDisplay();
    form->show();
    if (found) {
        form->raise();
        form->activateWindow();
    }
    return form;
}

void TAddFriendForms::ChangeColorOfAddFriendForms(TColor color)
{
    for (TAddFriendForm *f : Forms())
        f->ChangeSkinColor(color);
}

void TAddFriendForms::SetSkinOfAddFriendForms(const QString &skinName)
{
    for (TAddFriendForm *f : Forms()) {
        // Caught per window, so one failure does not keep the skin from the rest.
        try {
            f->SetSkin(skinName);
        } catch (const std::exception &) {
            // A skin that cannot be loaded leaves the window as it was.
        }
    }
}

void TAddFriendForms::CloseAll()
{
    m_open.CloseAll();
}

} // namespace zam::app
