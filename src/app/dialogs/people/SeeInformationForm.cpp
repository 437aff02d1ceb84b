/*
 * Shows a user's details in a window of their own and, for the user's own account, lets them be
 * edited. TSeeInformationForms finds the open window of a login name, ignoring case, or makes one,
 * shows it and calls LoadUser, which asks the client for the relation and the data and passes them
 * to FillUserInfo. Later answers come in through RefreshSeeInformationForm and end in FillUserInfo
 * too. That method keeps the data in m_user, from which editing, saving and the remark boxes
 * start, while m_editing holds back repainting of the fields. A window deletes itself on close, so
 * code that calls the client or opens a dialog checks a QPointer before it goes on.
 */
#include "app/dialogs/people/SeeInformationForm.h"

#include "app/dialogs/people/AddFriendForm.h"
#include "app/dialogs/people/PeopleLogging.h"
#include "app/services/HeadImageJpeg.h"
#include "app/services/ShellServices.h"
#include "base/Exception.h"
#include "base/Paths.h"
#include "base/TickClock.h"
#include "client/core/ZamtrelUser.h"
#include "gfx/VclColors.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace zam::app {

namespace {

// Draws a small figure on a coloured disc. The relation's numeric value is the index into colours,
// so the table must follow the order of UserRelation and gain an entry with every new value.
QPixmap relationPicture(UserRelation relation)
{
    static const QColor colours[] = {QColor(0x2e, 0x9d, 0x4b), QColor(0x9a, 0x9a, 0x9a), QColor(0x20, 0x20, 0x20),
                                     QColor(0x2b, 0x6c, 0xc4)};
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::white);
    p.setBrush(colours[int(relation)]);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.drawEllipse(QRectF(5.5, 4, 5, 5));
    // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half circle that
    // forms the shoulders.
    p.drawArc(QRectF(4, 9, 8, 6), 0, 180 * 16);
    return pm;
}

// Loads the stock picture and scales it into 96 x 96. If it can't be loaded, a simple head and
// shoulders is painted instead, so the result is a usable picture either way.
QPixmap defaultHeadPicture()
{
    QPixmap pm(paths::assetPath(QStringLiteral("Images/Small/DefaultHeadImage_96.bmp")));
    if (!pm.isNull())
        return pm.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pm = QPixmap(96, 96);
    pm.fill(QColor(0xe8, 0xee, 0xf4));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xa8, 0xb8, 0xc8));
    p.drawEllipse(QRectF(30, 14, 36, 36));
    // The ellipse reaches down to 116 in a picture 96 high; the lower part is cut off and only the
    // shoulders remain.
    p.drawEllipse(QRectF(14, 56, 68, 60));
    return pm;
}

// Only the first frame of an animated picture; a file that is no picture gives the default.
QPixmap headPicture(const QString &file)
{
    if (file.isEmpty())
        return defaultHeadPicture();
    QImageReader reader(file);
    const QImage image = reader.read();
    if (image.isNull())
        return defaultHeadPicture();
    return QPixmap::fromImage(image.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Cuts at the first dash only: "12-ab-c" gives "ab-c". Text without a dash comes back whole, and
// text ending at its first dash gives an empty string.
QString afterDash(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('-'));
    return at < 0 ? text : text.mid(at + 1);
}

} // namespace

QString RelationHint(UserRelation relation)
{
    switch (relation) {
    case UserRelation::Own:
        return QStringLiteral("您自己");
    case UserRelation::Friend:
        return QStringLiteral("此用户在您的好友列表中");
    case UserRelation::Blacklisted:
        return QStringLiteral("此用户在您的黑名单列表中");
    case UserRelation::Stranger:
        break;
    }
    // Stands after the switch so that a value outside the enumeration also gets a hint.
    return QStringLiteral("陌生人");
}

// Shortens from the end until the text fits, measuring again after each character because glyph
// widths differ. "abcdefgh" becomes "abcdefg...", then "abcdef...", and so on. The loop stops
// below four characters, so the result can be a bare "..." or a short original text that is still
// wider than the given width.
QString FitTextWithEllipsis(const QString &text, const QFontMetrics &metrics, int width)
{
    QString t = text;
    const QString dots = QStringLiteral("...");
    while (metrics.horizontalAdvance(t) > width && t.size() >= 4) {
        // The dots of the round before must go first, or the next chop would take a dot instead of
        // a character of the text.
        if (t.endsWith(dots))
            t.chop(3);
        // A surrogate pair is one character.
        t.chop(t.size() >= 2 && t.at(t.size() - 1).isLowSurrogate() ? 2 : 1);
        t += dots;
    }
    return t;
}

// Builds the whole window in code: title bar, picture, field grid, remark rows and buttons. The
// buttons that depend on the relation start hidden, and LoadUser decides which of them appear.
TSeeInformationForm::TSeeInformationForm(IUserInformationClient &client, IUserNotices &notices, Hooks hooks,
                                         QWidget *parent)
    : TZamtrelSkinForm(parent)
    , m_client(client)
    , m_notices(notices)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("SeeInformationForm"));
    // Closing destroys the object, so a pointer kept across anything that runs the event loop has
    // to be a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("查看用户资料"));
    SetSizeable(false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlClient"));
    m_panel->setAutoFillBackground(true);
    m_panel->setFixedSize(513, 406);
    outer->addWidget(m_panel);
    auto *v = new QVBoxLayout(m_panel);
    v->setContentsMargins(10, 8, 10, 8);

    auto *title = new QWidget(m_panel);
    title->setObjectName(QStringLiteral("shpTitleBorder"));
    title->setAutoFillBackground(true);
    QPalette tp = title->palette();
    tp.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    title->setPalette(tp);
    auto *th = new QHBoxLayout(title);
    th->setContentsMargins(4, 3, 4, 3);
    lblLoginName = new QLabel(title);
    lblLoginName->setObjectName(QStringLiteral("lblLoginName"));
    lblLoginName->setTextFormat(Qt::PlainText);
    QFont bold = lblLoginName->font();
    bold.setBold(true);
    lblLoginName->setFont(bold);
    QPalette lp = lblLoginName->palette();
    lp.setColor(QPalette::WindowText, Qt::white);
    lblLoginName->setPalette(lp);
    ImgUserType = new QLabel(title);
    ImgUserType->setObjectName(QStringLiteral("ImgUserType"));
    ImgUserType->setFixedSize(16, 16);
    th->addWidget(lblLoginName, 1);
    th->addWidget(ImgUserType);
    title->setFixedHeight(24);
    v->addWidget(title);

    auto *body = new QHBoxLayout;
    ImgHeadImage = new QLabel(m_panel);
    ImgHeadImage->setObjectName(QStringLiteral("ImgHeadImage"));
    // The one pixel border on each side leaves 98 x 98, enough for the 96 x 96 pictures made
    // above.
    ImgHeadImage->setFixedSize(100, 100);
    ImgHeadImage->setAlignment(Qt::AlignCenter);
    ImgHeadImage->setStyleSheet(QStringLiteral("background: white; border: 1px solid #a0a0a0;"));
    ImgHeadImage->setPixmap(defaultHeadPicture());
    body->addWidget(ImgHeadImage, 0, Qt::AlignTop);

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    int row = 0;
    // Adds a label and a read-only edit to the current grid row. Column 0 uses grid columns 0 and
    // 1, column 1 uses 3 and 4. Only column 1 moves on to the next row, so the calls must come in
    // pairs, left then right; a left one alone would have the next row drawn over it.
    auto field = [&](QLineEdit *&edit, const char *name, const char *label, int col = 0) {
        edit = new QLineEdit(m_panel);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setFrame(false);
        edit->setStyleSheet(QStringLiteral("background: white;"));
        grid->addWidget(new QLabel(QString::fromUtf8(label), m_panel), row, col * 3);
        grid->addWidget(edit, row, col * 3 + 1);
        if (col == 1)
            ++row;
    };
    field(edLoginName, "edLoginName", "登 录 名:");
    field(edTrueName, "edTrueName", "姓    名:", 1);
    grid->addWidget(new QLabel(QStringLiteral("个性签名:"), m_panel), row, 0);
    mmWatchword = new QPlainTextEdit(m_panel);
    mmWatchword->setObjectName(QStringLiteral("mmWatchword"));
    mmWatchword->setReadOnly(true);
    mmWatchword->setFrameShape(QFrame::NoFrame);
    mmWatchword->setFixedHeight(40);
    grid->addWidget(mmWatchword, row++, 1, 1, 4);
    field(edSex, "edSex", "性    别:");
    field(edDuty, "edDuty", "职    务:", 1);
    field(edCompany, "edCompany", "单    位:");
    field(edBranch, "edBranch", "处    室:", 1);
    field(edMobile, "edMobile", "手机号码:");
    field(edTel, "edTel", "办公电话:", 1);
    field(edShortMobile, "edShortMobile", "手机短号:");
    field(edEmail, "edEmail", "公务邮箱:", 1);
    field(edOfficeID, "edOfficeID", "办公室号:");
    field(edAddress, "edAddress", "联系地址:", 1);
    // A remark takes a full row: label in column 0, edit across 1 to 3, button in 4. The number in
    // which is handed to changeRemark, where it selects the box and the client call.
    auto remark = [&](QLineEdit *&edit, QToolButton *&button, const char *name, const char *label, const char *hint,
                      int which) {
        edit = new QLineEdit(m_panel);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setFrame(false);
        edit->setStyleSheet(QStringLiteral("background: white;"));
        button = new QToolButton(m_panel);
        button->setText(QStringLiteral("…"));
        button->setToolTip(QString::fromUtf8(hint));
        button->setFixedSize(20, 20);
        // The slot outlives the constructor, so it copies which; a reference to the lambda's
        // parameter would dangle by the time of the click.
        connect(button, &QToolButton::clicked, this, [this, which] { changeRemark(which); });
        grid->addWidget(new QLabel(QString::fromUtf8(label), m_panel), row, 0);
        grid->addWidget(edit, row, 1, 1, 3);
        grid->addWidget(button, row++, 4);
    };
    remark(edRemark, spbModiRemark, "edRemark", "备注名称:", "修改备注名称", 0);
    remark(edRemarkTel, spbModiRemarkTel, "edRemarkTel", "备注电话:", "修改备注电话", 1);
    remark(edRemarkMobile, spbModiRemarkMobile, "edRemarkMobile", "备注手机:", "修改备注手机", 2);
    body->addLayout(grid, 1);
    v->addLayout(body);
    v->addStretch(1);

    auto *buttons = new QHBoxLayout;
    btAddAsFirend = new QPushButton(QStringLiteral("添加为好友"), m_panel);
    btAddAsFirend->setObjectName(QStringLiteral("btAddAsFirend"));
    btAddAsFirend->hide();
    btOK = new QPushButton(QStringLiteral("确定"), m_panel);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    buttons->addWidget(btAddAsFirend);
    btEditInfo = new QPushButton(QStringLiteral("修改资料(&E)"), m_panel);
    btEditInfo->setObjectName(QStringLiteral("btEditInfo"));
    btEditInfo->hide();
    btChangeHead = new QPushButton(QStringLiteral("更换头像..."), m_panel);
    btChangeHead->setObjectName(QStringLiteral("btChangeHead"));
    btChangeHead->hide();
    buttons->addWidget(btEditInfo);
    buttons->addWidget(btChangeHead);
    connect(btEditInfo, &QPushButton::clicked, this, &TSeeInformationForm::EditOrSaveOwnInformation);
    connect(btChangeHead, &QPushButton::clicked, this, [this] {
        // The file dialog runs its own event loop, in which this window can be closed and deleted.
        // A cancelled dialog gives an empty name.
        QPointer<TSeeInformationForm> self(this);
        const QString file = m_hooks.chooseHeadPicture
                                 ? m_hooks.chooseHeadPicture(this)
                                 : QFileDialog::getOpenFileName(
                                       this, QStringLiteral("选择头像图片"), QString(),
                                       QStringLiteral("All (*.jpg *.jpeg *.bmp *.gif *.png);;JPEG Image File (*.jpg "
                                                      "*.jpeg);;Bitmaps (*.bmp);;GIF Image File (*.gif)"));
        if (self && !file.isEmpty())
            ChangeHeadPicture(file);
    });
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    v->addLayout(buttons);
    connect(btOK, &QPushButton::clicked, this, &QWidget::close);
    // Until FillUserInfo has received a user, m_user holds no data for this window, so the login
    // name that was asked for is passed on instead.
    connect(btAddAsFirend, &QPushButton::clicked, this, [this] {
        if (m_hooks.showAddFriend)
            m_hooks.showAddFriend(HasUser ? m_user.LoginName : LoginName, edTrueName->text());
    });
    adjustSize();
}

// The base class goes first because FormColor() is read afterwards. The panel fills its own
// background and covers the form, so it needs the colour set on its own palette.
void TSeeInformationForm::ChangeSkinColor(TColor Color)
{
    TZamtrelSkinForm::ChangeSkinColor(Color);
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, TColorToQColor(FormColor()));
    m_panel->setPalette(pal);
}

// Loading the name already shown does nothing, but a different spelling, such as "Abc" for "abc",
// loads again. LoginName is set before the rest because FillUserInfo reads it.
void TSeeInformationForm::LoadUser(const QString &loginName)
{
    if (loginName == LoginName)
        return;
    LoginName = loginName;
    lblLoginName->setText(QStringLiteral(" ") + loginName);
    edLoginName->setText(QStringLiteral(" ") + loginName);
    Relation = m_client.Relation(loginName);
    ImgUserType->setPixmap(relationPicture(Relation));
    ImgUserType->setToolTip(RelationHint(Relation));
    // Strangers and blacklisted users can be added, the own account gets the edit and picture
    // buttons, and a friend gets none of the three.
    btAddAsFirend->setVisible(Relation == UserRelation::Stranger || Relation == UserRelation::Blacklisted);
    btEditInfo->setVisible(Relation == UserRelation::Own);
    btChangeHead->setVisible(Relation == UserRelation::Own);
    UserInformation user;
    const bool found = m_client.FindUser(loginName, user);
    QPointer<TSeeInformationForm> self(this);
    FillUserInfo(found ? &user : nullptr);
    // A user not found has already been requested inside FillUserInfo; this covers one that is
    // known but has LoginState 0. The window may have gone during the fill, hence self.
    if (self && found && user.LoginState == 0)
        m_client.RequestUserInformation(loginName);
}

// The tooltip keeps the full text, since the edit may show a shortened one. An edit 146 wide
// leaves 140 for the text; one of 20 or less counts as not laid out yet, and 140 is assumed.
void TSeeInformationForm::fitText(QLineEdit *edit, const QString &text)
{
    edit->setToolTip(text);
    const int width = edit->width() > 20 ? edit->width() - 6 : 140;
    edit->setText(FitTextWithEllipsis(text, edit->fontMetrics(), width));
}

// Null means the client doesn't know the user: the data is requested and the fields stay as they
// are. The pointer may also be &m_user, as when setEditing leaves editing.
void TSeeInformationForm::FillUserInfo(const UserInformation *user)
{
    HasUser = user != nullptr;
    if (!user) {
        if (!LoginName.isEmpty())
            m_client.RequestUserInformation(LoginName);
        return;
    }
    m_user = *user;
    // What the user is typing stays; the saved values show when editing ends.
    if (m_editing)
        return;
    ImgHeadImage->setPixmap(headPicture(user->HeadImageFile));
    const QString caption = user->Caption;
    lblLoginName->setText(QStringLiteral(" ") + afterDash(caption));
    // "12-abc" is shown as "abc", while a name without a dash is shown whole after a space.
    edLoginName->setText(LoginName.contains(QLatin1Char('-')) ? afterDash(LoginName) : QStringLiteral(" ") + LoginName);
    mmWatchword->setPlainText(user->Signature);
    edRemark->setText(user->Remark);
    edRemarkTel->setText(user->RemarkTel);
    edRemarkMobile->setText(user->RemarkMobile);
    // The fields above are set before this request and those below after it, so a failure still
    // leaves the picture, names, signature and remarks up to date.
    try {
        m_client.RequestUserExInformation(user->LoginName);
    } catch (const std::exception &) {
        // Logged out: the window keeps what the client had; the rest fills in after the next login.
        return;
    }
    edTrueName->setText(caption);
    // A value outside 0 to 2 gets the caption of 2.
    edSex->setText(user->Sex >= 0 && user->Sex <= 2 ? SexCaption(user->Sex) : SexCaption(2));
    fitText(edCompany, user->Company.trimmed().isEmpty() ? m_client.CurrentServerName() : user->Company);
    fitText(edBranch, user->Branch.trimmed().isEmpty() ? m_client.UserBranchPath(user->LoginName) : user->Branch);
    edDuty->setText(user->Duty);
    edTel->setText(user->Tel);
    edShortMobile->setText(user->ShortMobile);
    edEmail->setText(user->Email);
    edOfficeID->setText(user->OfficeID);
    edAddress->setText(user->Address);
    edMobile->setText(user->Mobile);
    qCInfo(lcPeopleInfo).noquote() << "information window of" << LoginName << "shows" << caption << "|"
                                   << user->Signature;
}

// Switches the editable fields between showing and typing. m_editing changes first because
// FillUserInfo, called at the end when editing stops, would otherwise return before repainting.
void TSeeInformationForm::setEditing(bool on)
{
    m_editing = on;
    // Each row ties an edit to the member of UserInformation it shows, with its length limit. A
    // field added here must also be read back in EditOrSaveOwnInformation, or what is typed into
    // it is lost.
    static const struct
    {
        QLineEdit *TSeeInformationForm::*edit;
        QString UserInformation::*field;
        int maxLength;
        bool digits;
    } fields[] = {{&TSeeInformationForm::edTrueName, &UserInformation::Caption, 50, false},
                  {&TSeeInformationForm::edBranch, &UserInformation::Branch, 20, false},
                  {&TSeeInformationForm::edDuty, &UserInformation::Duty, 20, false},
                  {&TSeeInformationForm::edOfficeID, &UserInformation::OfficeID, 20, false},
                  {&TSeeInformationForm::edTel, &UserInformation::Tel, 20, true},
                  {&TSeeInformationForm::edShortMobile, &UserInformation::ShortMobile, 11, true},
                  {&TSeeInformationForm::edMobile, &UserInformation::Mobile, 11, true},
                  {&TSeeInformationForm::edEmail, &UserInformation::Email, 50, false},
                  {&TSeeInformationForm::edAddress, &UserInformation::Address, 60, false}};
    static const QRegularExpression digitsOnly(QStringLiteral("[0-9]*"));
    for (const auto &f : fields) {
        QLineEdit *edit = this->*f.edit;
        edit->setReadOnly(!on);
        edit->setFrame(on);
        // 32767 is QLineEdit's default. The limit has to be lifted after editing, since setText
        // cuts to it: a branch path longer than 20 characters would lose its end.
        edit->setMaxLength(on ? f.maxLength : 32767);
        // The validator holds back typed characters, not text put in by setText. Its pattern also
        // accepts an empty field.
        edit->setValidator(on && f.digits ? new QRegularExpressionValidator(digitsOnly, edit) : nullptr);
        if (on) {
            // The field itself, not the shortened text or the stand-in shown for an empty one.
            edit->setText(m_user.*f.field);
            edit->setToolTip(QString());
        }
    }
    mmWatchword->setReadOnly(!on);
    mmWatchword->setFrameShape(on ? QFrame::StyledPanel : QFrame::NoFrame);
    if (on)
        mmWatchword->setPlainText(m_user.Signature);
    btEditInfo->setText(on ? QStringLiteral("保存资料(&S)") : QStringLiteral("修改资料(&E)"));
    if (on)
        edTrueName->setFocus();
    else
        FillUserInfo(&m_user);
}

// One button serves both steps: the first click opens the fields, the next checks and saves them.
// A failed check or save leaves editing on, so the user can correct the entry and click again.
void TSeeInformationForm::EditOrSaveOwnInformation()
{
    if (!HasUser || Relation != UserRelation::Own)
        return;
    if (!m_editing) {
        setEditing(true);
        return;
    }
    // Starting from a copy keeps the values that have no editable field here, such as sex, company
    // and the remarks.
    UserInformation edited = m_user;
    edited.Caption = edTrueName->text().trimmed();
    // QPlainTextEdit has no length limit of its own, so the signature is cut to 200 here.
    edited.Signature = mmWatchword->toPlainText().trimmed().left(200);
    edited.Branch = edBranch->text().trimmed();
    edited.Duty = edDuty->text().trimmed();
    edited.OfficeID = edOfficeID->text().trimmed();
    edited.Tel = edTel->text().trimmed();
    edited.ShortMobile = edShortMobile->text().trimmed();
    edited.Mobile = edMobile->text().trimmed();
    edited.Email = edEmail->text().trimmed();
    edited.Address = edAddress->text().trimmed();
    if (edited.Caption.isEmpty()) {
        m_notices.Information(QStringLiteral("提示"), QStringLiteral("姓名不能为空！"));
        return;
    }
    // An empty number is allowed, so it can be removed; otherwise it must have exactly 11
    // characters.
    if (!edited.Mobile.isEmpty() && edited.Mobile.size() != 11) {
        m_notices.Information(QStringLiteral("提示"), QStringLiteral("手机号码格式错误！"));
        return;
    }
    QPointer<TSeeInformationForm> self(this);
    try {
        m_client.SaveOwnInformation(edited);
    } catch (const std::exception &e) {
        // Not sent: the window stays in editing so that nothing typed is lost.
        m_notices.Information(QStringLiteral("提示"), QString::fromUtf8(e.what()));
        return;
    }
    if (!self)
        return;
    // Must come before setEditing(false), which repaints from m_user and would otherwise show the
    // old values.
    m_user = edited;
    setEditing(false);
}

// Converts the picture to a JPEG file and hands that to the client. True means the upload call
// went through without an exception, not that the picture has arrived.
bool TSeeInformationForm::ChangeHeadPicture(const QString &file)
{
    if (!HasUser || Relation != UserRelation::Own)
        return false;
    QPointer<TSeeInformationForm> self(this);
    QString jpeg;
    try {
        jpeg = MakeHeadImageJpeg(file);
        m_client.UploadHeadImage(jpeg);
    } catch (const std::exception &e) {
        // The name is filled only if the conversion succeeded, so this removes the file when the
        // upload call throws. After a successful call it is kept, because the window reads it
        // below.
        if (!jpeg.isEmpty())
            QFile::remove(jpeg);
        m_notices.Information(QStringLiteral("提示"), QString::fromUtf8(e.what()));
        return false;
    }
    if (!self)
        return true;
    // The new picture at once; the client's head-image event refreshes the window when the upload is done.
    ImgHeadImage->setPixmap(headPicture(jpeg));
    return true;
}

// Asks for a new remark and sends it to the client; which is 0 for the name, 1 for the telephone
// and 2 for the mobile. The edit isn't changed here: the new text appears when FillUserInfo next
// runs.
void TSeeInformationForm::changeRemark(int which)
{
    if (!HasUser)
        return;
    static const struct
    {
        const char *caption, *prompt;
        int maxLength;
        bool digits;
    } boxes[] = {{"修改备注名称", "新备注名称", 40, false},
                 {"修改备注电话号码", "新电话号码", 20, true},
                 {"修改备注手机号码", "新手机号码", 15, true}};
    // The own account takes no remark name, but its two remark numbers can still be changed.
    if (which == 0 && Relation == UserRelation::Own)
        return;
    const auto &box = boxes[which];
    // Text and login name are copied before the box opens, since a refresh can replace m_user
    // while the user is typing.
    const QString current = which == 0 ? m_user.Remark : which == 1 ? m_user.RemarkTel : m_user.RemarkMobile;
    const QString login = m_user.LoginName;
    QPointer<TSeeInformationForm> self(this);
    // Empty optional means cancelled; an empty string is a real answer that clears the remark.
    std::optional<QString> typed;
    if (m_hooks.askText) {
        typed = m_hooks.askText(QString::fromUtf8(box.caption), QString::fromUtf8(box.prompt), current, box.maxLength,
                                box.digits);
    } else {
        bool ok = false;
        const QString t = QInputDialog::getText(this, QString::fromUtf8(box.caption), QString::fromUtf8(box.prompt),
                                                QLineEdit::Normal, current, &ok);
        if (ok)
            typed = t;
    }
    if (!self || !typed)
        return;
    // The cut comes before the digits are picked out, so separators count towards the limit.
    // "010-1234 5678" has 13 characters, fits into 20 and becomes "01012345678".
    QString text = typed->trimmed().left(box.maxLength);
    if (box.digits) {
        static const QRegularExpression notDigit(QStringLiteral("[^0-9]"));
        text.remove(notDigit);
    }
    if (text == current)
        return;
    try {
        if (which == 0)
            m_client.ChangeRemark(login, text);
        else if (which == 1)
            m_client.ChangeRemarkTel(login, text);
        else
            m_client.ChangeRemarkMobile(login, text);
    } catch (const std::exception &e) {
        m_notices.Information(QStringLiteral("提示"), QString::fromUtf8(e.what()));
    }
}

TSeeInformationForms::TSeeInformationForms(IUserInformationClient &client, IUserNotices &notices,
                                           TSeeInformationForm::Hooks hooks)
    : m_client(client)
    , m_notices(notices)
    , m_hooks(std::move(hooks))
{
}

// The windows hold references to the client and the notices, so they are destroyed here while both
// must still exist.
TSeeInformationForms::~TSeeInformationForms()
{
    CloseAllSeeInformationForms();
}

// Returns the windows still alive, oldest first. Closed ones leave null entries in m_forms, which
// are skipped here and removed when the next window is made.
QList<TSeeInformationForm *> TSeeInformationForms::Forms() const
{
    QList<TSeeInformationForm *> out;
    for (const QPointer<TSeeInformationForm> &f : m_forms)
        if (f)
            out << f.data();
    return out;
}

TSeeInformationForm *TSeeInformationForms::ShowUserInformation(const QString &loginName)
{
    const QList<TSeeInformationForm *> open = Forms();
    TSeeInformationForm *form = nullptr;
    for (TSeeInformationForm *f : open)
        if (f->LoginName.compare(loginName, Qt::CaseInsensitive) == 0)
            form = f;
    if (!form) {
        form = new TSeeInformationForm(m_client, m_notices, m_hooks);
        // The most recently made window that is still open serves as the reference for placing the
        // new one; the first has none.
        PlaceAfter(form, open.isEmpty() ? nullptr : open.last());
        m_forms.removeAll(nullptr);
        m_forms << form;
    }
    // The window is shown before loading so that its edits have their real widths when fitText
    // measures them. Loading calls the client, and if the window goes meanwhile, the caller gets
    // null.
    QPointer<TSeeInformationForm> shown(form);
    form->show();
    form->raise();
    form->activateWindow();
    form->LoadUser(loginName);
    return shown.data();
}

void TSeeInformationForms::RefreshSeeInformationForm(const QString &loginName)
{
    for (TSeeInformationForm *f : Forms()) {
        if (f->LoginName.compare(loginName, Qt::CaseInsensitive) != 0)
            continue;
        // A user still unknown waits for the answer the load asked for; asking again here would loop.
        UserInformation user;
        // Looks up the window's own spelling of the name, which may differ in case from the one
        // passed in.
        if (m_client.FindUser(f->LoginName, user))
            f->FillUserInfo(&user);
    }
}

// Deletes directly instead of closing, so the windows are gone on return and not at some later
// turn of the event loop. It works on a copy of the list, newest window first.
void TSeeInformationForms::CloseAllSeeInformationForms()
{
    const QList<TSeeInformationForm *> open = Forms();
    for (qsizetype i = open.size() - 1; i >= 0; --i)
        delete open[i];
    m_forms.clear();
}

void TSeeInformationForms::ChangeColorOfSeeInformationForms(TColor color)
{
    for (TSeeInformationForm *f : Forms())
        f->ChangeSkinColor(color);
}

} // namespace zam::app
