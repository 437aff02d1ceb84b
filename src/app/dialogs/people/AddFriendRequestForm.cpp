/*
 * Shows a request that arrived, to become friends or to join a team, and sends the user's answer.
 * The list class either adds the new note to an open window or creates one, sets the fields and
 * presents it; UpdateDisplay then derives texts and control states from those fields. OK sends the
 * answer first and, for an accepted friend request, may send a friend request back as a second
 * step. Closing or deleting a window in another way sends no answer.
 */
#include "app/dialogs/people/AddFriendRequestForm.h"

#include "app/dialogs/people/AddFriendForm.h"
#include "app/services/ShellServices.h"
#include "gfx/VclColors.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zam::app {

// Builds the controls in their accepting state; title, information and note remain provisional
// until UpdateDisplay has run with the fields filled in.
TAddFriendRequestForm::TAddFriendRequestForm(IPeopleClient &client, IUserNotices &notices,
                                             std::function<void(const QString &)> showUser, QWidget *parent)
    : TZamtrelSkinForm(parent)
    , m_client(client)
    , m_notices(notices)
    , m_showUser(std::move(showUser))
{
    setObjectName(QStringLiteral("AddFriendRequestForm"));
    // close() leads to deletion, which is why btOKClick watches itself through a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("收到添加好友请求"));
    SetSizeable(false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlClient"));
    m_panel->setAutoFillBackground(true);
    m_panel->setFixedSize(410, 303);
    outer->addWidget(m_panel);
    auto *v = new QVBoxLayout(m_panel);
    v->setContentsMargins(12, 10, 12, 10);
    lbInformation = new QLabel(m_panel);
    lbInformation->setObjectName(QStringLiteral("lbInformation"));
    // Names and notes come from other users: never read as markup.
    lbInformation->setTextFormat(Qt::PlainText);
    lbInformation->setWordWrap(true);
    v->addWidget(lbInformation);
    auto *GroupBox1 = new QGroupBox(QStringLiteral(" 附加说明 "), m_panel);
    auto *g1 = new QVBoxLayout(GroupBox1);
    mmTag = new QPlainTextEdit(GroupBox1);
    mmTag->setObjectName(QStringLiteral("mmTag"));
    mmTag->setReadOnly(true);
    mmTag->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The note cannot be edited here, and the button colour makes the box look that way.
    QPalette pal = mmTag->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    mmTag->setPalette(pal);
    g1->addWidget(mmTag);
    v->addWidget(GroupBox1, 1);
    auto *GroupBox = new QGroupBox(QStringLiteral(" 请选择处理方式 "), m_panel);
    auto *g2 = new QVBoxLayout(GroupBox);
    rbAccept = new QRadioButton(QStringLiteral("接受请求"), GroupBox);
    rbAccept->setObjectName(QStringLiteral("rbAccept"));
    rbAccept->setChecked(true);
    rbRefuse = new QRadioButton(QStringLiteral("拒绝（可在下方的文本框中输入拒绝理由）"), GroupBox);
    rbRefuse->setObjectName(QStringLiteral("rbRefuse"));
    edRefuse = new QLineEdit(GroupBox);
    edRefuse->setObjectName(QStringLiteral("edRefuse"));
    edRefuse->setMaxLength(MaxReasonLength);
    // Matches the initial choice of accepting; rbAcceptClick keeps it in step from then on.
    edRefuse->setEnabled(false);
    g2->addWidget(rbAccept);
    g2->addWidget(rbRefuse);
    g2->addWidget(edRefuse);
    v->addWidget(GroupBox);
    cbAddToFriendList = new QCheckBox(QStringLiteral("同时将对方添加至我的好友列表中"), m_panel);
    cbAddToFriendList->setObjectName(QStringLiteral("cbAddToFriendList"));
    cbAddToFriendList->setChecked(true);
    v->addWidget(cbAddToFriendList);
    auto *buttons = new QHBoxLayout;
    btSeeDetail = new QPushButton(QStringLiteral("查看对方资料"), m_panel);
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
    // Switching the choice toggles both buttons and so runs the handler twice. That does no harm,
    // because it works from the current state of the buttons and not from the signal's argument.
    connect(rbAccept, &QRadioButton::toggled, this, &TAddFriendRequestForm::rbAcceptClick);
    connect(rbRefuse, &QRadioButton::toggled, this, &TAddFriendRequestForm::rbAcceptClick);
    connect(btOK, &QPushButton::clicked, this, &TAddFriendRequestForm::btOKClick);
    connect(btSeeDetail, &QPushButton::clicked, this, [this] {
        if (m_showUser)
            m_showUser(UserID);
    });
    // Cancelling sends nothing: the request stays unanswered.
    connect(btCancel, &QPushButton::clicked, this, &QWidget::close);
    adjustSize();
}

// Asks the client anew at each call, since the requester may have become a friend while the window
// was open.
bool TAddFriendRequestForm::canAddBack() const
{
    return !m_client.IsFriend(UserID);
}

// Changes just the field; UpdateDisplay must follow for the box to show it. "hi" followed by
// "please" becomes "hi", a line of 43 dashes and "please", joined by CR LF.
void TAddFriendRequestForm::AppendNote(const QString &note)
{
    Note = Note + QStringLiteral("\r\n") + QString(43, QLatin1Char('-')) + QStringLiteral("\r\n") + note;
}

// Can run again on an open window when a further request joins it. The add-back tick is then set
// afresh from the friend list, while the accept or refuse choice and a typed reason stay.
void TAddFriendRequestForm::UpdateDisplay()
{
    if (IsJoinTeam) {
        setWindowTitle(QStringLiteral("收到申请加入群组请求"));
        lbInformation->setText(QStringLiteral("%1 请求加入群组 %2<%3>。").arg(UserID, TeamName, TeamID));
        btSeeDetail->hide();
        cbAddToFriendList->hide();
    } else {
        setWindowTitle(QStringLiteral("收到添加好友请求"));
        lbInformation->setText(QStringLiteral("%1 请求添加你为好友。").arg(UserID));
        btSeeDetail->show();
        cbAddToFriendList->show();
        const bool addBack = canAddBack();
        cbAddToFriendList->setChecked(addBack);
        // Adding back needs both: the requester is not a friend yet, and the request is being
        // accepted.
        cbAddToFriendList->setEnabled(addBack && rbAccept->isChecked());
    }
    // The placeholder goes into Note itself, not just into the box, so a note appended later
    // follows it after the dashed line.
    if (Note.trimmed().isEmpty())
        Note = QStringLiteral("无");
    // The box shows lines; the note keeps the line ends it travels with.
    QString shown = Note;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    mmTag->setPlainText(shown);
}

// Serves both radio buttons: a reason can be typed only when refusing, the add-back box used only
// when accepting.
void TAddFriendRequestForm::rbAcceptClick()
{
    edRefuse->setEnabled(rbRefuse->isChecked());
    cbAddToFriendList->setEnabled(rbAccept->isChecked() && canAddBack());
}

// The panel covers the form with its own background, so it has to follow the colour which the base
// class has just set.
void TAddFriendRequestForm::ChangeSkinColor(TColor Color)
{
    TZamtrelSkinForm::ChangeSkinColor(Color);
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, TColorToQColor(FormColor()));
    m_panel->setPalette(pal);
}

// Works in two steps with different failure rules. If the answer cannot be sent, the window stays
// open for another try; once it is out, a failed add-back is merely reported and the window closes
// all the same.
void TAddFriendRequestForm::btOKClick()
{
    const bool accepted = rbAccept->isChecked();
    // A reason typed before switching back to accepting is left out.
    const QString reason = accepted ? QString() : edRefuse->text().trimmed();
    QPointer<TAddFriendRequestForm> self(this);
    try {
        // The team reply encodes the choice as a number, 0 for accepted and 1 for refused, where
        // the friend answer takes a bool.
        if (IsJoinTeam)
            m_client.SendWebGroupApplyReply(TeamID, UserID, accepted ? 0 : 1, reason);
        else
            m_client.AnswerAddFriendRequest(UserID, reason, accepted);
    } catch (const std::exception &e) {
        m_notices.Information(QStringLiteral("提示"), QString::fromUtf8(e.what()));
        return;
    }
    // From here on members are read again, so a form destroyed during the send must stop at this
    // point.
    if (!self)
        return;
    // Refusing disables the box but leaves its tick, so the tick alone would add a person who was
    // just refused.
    if (!IsJoinTeam && cbAddToFriendList->isChecked() && cbAddToFriendList->isEnabled()) {
        try {
            // Sent without a note and with the mutual argument true; the window for sending
            // requests passes false.
            m_client.AddFriend(UserID, QString(), true);
        } catch (const std::exception &e) {
            // The answer has gone out already; staying open would invite a second answer.
            m_notices.Information(QStringLiteral("提示"), QString::fromUtf8(e.what()));
        }
    }
    if (self)
        close();
}

TAddFriendRequestForms::TAddFriendRequestForms(IPeopleClient &client, IUserNotices &notices,
                                               std::function<void(const QString &)> showUser)
    : m_client(client)
    , m_notices(notices)
    , m_showUser(std::move(showUser))
{
}

TAddFriendRequestForms::~TAddFriendRequestForms()
{
    CloseAll();
}

// The windows have no parent and keep references to the client and the notices, which must outlive
// them.
TAddFriendRequestForm *TAddFriendRequestForms::create()
{
    return m_open.Create(m_client, m_notices, m_showUser);
}

void TAddFriendRequestForms::present(TAddFriendRequestForm *form)
{
    // Fills the window before it is shown, so it does not appear with the constructor's
    // provisional text.
    form->UpdateDisplay();
    form->show();
    QCoreApplication::processEvents();
    form->raise();
    form->activateWindow();
}

// Requests from one login, compared without regard to case, meet in one window: when "Bob" asks
// and then "bob", the second note is appended to the first.
TAddFriendRequestForm *TAddFriendRequestForms::ShowAddFriendRequest(const QString &requester, const QString &note)
{
    TAddFriendRequestForm *form = nullptr;
    for (TAddFriendRequestForm *f : Forms())
        if (f->UserID.compare(requester, Qt::CaseInsensitive) == 0)
            form = f;
    QPointer<TAddFriendRequestForm> shown;
    if (form) {
        form->IsJoinTeam = false;
        form->UserID = requester;
        form->AppendNote(note);
    } else {
        form = create();
        form->UserID = requester;
        form->Note = note;
    }
    shown = form;
    present(form);
    return shown.data();
}

TAddFriendRequestForm *TAddFriendRequestForms::ShowJoinTeamRequest(const QString &teamId, const QString &teamName,
                                                                   const QString &requester, const QString &note)
{
    TAddFriendRequestForm *form = nullptr;
    for (TAddFriendRequestForm *f : Forms())
        if (f->TeamID == teamId)
            form = f;
    if (form) {
        form->AppendNote(note);
    } else {
        form = create();
        form->Note = note;
    }
    // Set for new and reused windows alike, and before present(), whose UpdateDisplay reads them.
    form->IsJoinTeam = true;
    form->TeamID = teamId;
    form->TeamName = teamName;
    form->UserID = requester;
    QPointer<TAddFriendRequestForm> shown(form);
    present(form);
    return shown.data();
}

void TAddFriendRequestForms::CloseJoinTeamRequestForms(const QString &teamId)
{
    // A copy of the list, so its indexes stay valid while windows are deleted. Deleting sends no
    // reply to the requesters.
    const QList<TAddFriendRequestForm *> open = Forms();
    for (qsizetype i = open.size() - 1; i >= 0; --i)
        if (open[i]->IsJoinTeam && open[i]->TeamID == teamId)
            delete open[i];
}

void TAddFriendRequestForms::ChangeColorOfAddFriendRequestForms(TColor color)
{
    for (TAddFriendRequestForm *f : Forms())
        f->ChangeSkinColor(color);
}

void TAddFriendRequestForms::SetSkinOfAddFriendRequestForms(const QString &skinName)
{
    for (TAddFriendRequestForm *f : Forms()) {
        // Each window has its own try, so the loop reaches the remaining ones after a failure.
        try {
            f->SetSkin(skinName);
        } catch (const std::exception &) {
            // A skin that cannot be loaded leaves the window as it was.
        }
    }
}

void TAddFriendRequestForms::CloseAll()
{
    m_open.CloseAll();
}

} // namespace zam::app
