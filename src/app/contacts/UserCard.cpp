/*
 * Works out and shows the small card about one contact. SetLoginName gathers the client's
 * knowledge into a UserCardInput, ComputeUserCard turns that into facts without touching any
 * widget, and the labels and inner card are filled from the result. ShowAt then places the card
 * with the free geometry functions, or lets a timer slide it if it is already visible. A second
 * timer watches the pointer after it leaves and reports through OnLeave; the card does not hide
 * itself.
 */
#include "app/contacts/UserCard.h"

#include "base/Paths.h"
#include "controls/buttons/ZamtrelUserCard.h"
#include "controls/contacts/ContactSource.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace zam::app {

// Relations are tested in the order own, friend, blacklisted, stranger, so a friend who is also
// blacklisted counts as a friend. An unknown user returns early with the bare login name as
// caption, an empty state text and no full details.
UserCardFacts ComputeUserCard(const UserCardInput &in)
{
    UserCardFacts f;
    f.isFriendOrSelf = true;
    if (!in.known) {
        f.isFriendOrSelf = false;
        f.relationIcon = 1;
        f.relationHint = QStringLiteral("陌生人");
        f.caption = in.loginName;
        return f;
    }
    if (in.isOwn) {
        f.relationIcon = 3;
        f.relationHint = QStringLiteral("您自己");
    } else if (in.isFriend) {
        f.relationIcon = 0;
        f.relationHint = QStringLiteral("此用户在您的好友列表中");
    } else if (in.isBlacklisted) {
        f.relationIcon = 2;
        f.relationHint = QStringLiteral("此用户在您的黑名单列表中");
        f.isFriendOrSelf = false;
    } else {
        f.relationIcon = 1;
        f.relationHint = QStringLiteral("陌生人");
        f.isFriendOrSelf = false;
    }
    f.fullDetails = f.isFriendOrSelf;
    // For a login "D+1-bob" the part before the first dash, "D+1", must equal the qualifier
    // exactly, letter case included. This can only widen fullDetails; isFriendOrSelf and the icon
    // stay as they are, so a colleague may still show as a stranger.
    if (const qsizetype at = in.loginName.indexOf(QLatin1Char('-')); at > 0 && !in.serverQualifier.isEmpty())
        f.fullDetails = f.fullDetails || in.loginName.left(at) == in.serverQualifier;
    f.showCamera = in.hasCamera;
    // These two states show the user's own text; for others the remainder turns 5 into 0 and
    // leaves 0, 1 and 4 unchanged, while the own user sees his real state.
    if (in.state == 2 || in.state == 3)
        f.stateText = in.leaveMessage;
    else
        // Others see a hidden user as offline.
        f.stateText = ContactStateName(in.isOwn ? in.state : in.state % 5);
    // Without a dash indexOf gives -1, and mid(0) keeps the whole name; "D+1-bob" is shortened to
    // "bob".
    const qsizetype dash = in.loginName.indexOf(QLatin1Char('-'));
    f.caption = in.loginName.mid(dash + 1) + QLatin1Char('(') + f.stateText + QLatin1Char(')');
    return f;
}

QPixmap RelationIcon(int relation)
{
    // 0 friend, 1 stranger, 2 blacklisted, 3 oneself: a small person in the relation's colour.
    static const QColor colours[] = {QColor(0x2E, 0x9B, 0x3A), QColor(0x8A, 0x8A, 0x8A), QColor(0x20, 0x20, 0x20),
                                     QColor(0x2F, 0x6F, 0xD0)};
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The clamp keeps an out-of-range relation inside the four-colour table.
    p.setBrush(colours[std::clamp(relation, 0, 3)]);
    p.drawEllipse(QRectF(5, 1, 6, 6));
    p.drawRoundedRect(QRectF(2.5, 8, 11, 7), 3, 3);
    if (relation == 2) {
        p.setPen(QPen(QColor(0xD0, 0x20, 0x20), 2));
        p.drawLine(QPointF(2, 14), QPointF(14, 2));
    }
    return pm;
}

// With a card 176 high and a work area of 728, a row at 20 gives 0, and a row at 700 gives 552,
// because 670 + 176 would reach past the bottom.
int UserCardTop(int y, int cardHeight, int workAreaHeight)
{
    int top = std::max(y - 30, 0);
    if (top + cardHeight > workAreaHeight)
        top = workAreaHeight - cardHeight;
    return top;
}

// Keeps a gap of 2 pixels: for a card 258 wide, a window at 300 puts it at 40, while a window at
// 100 that is 250 wide puts it at 352.
int UserCardLeft(int mainPanelLeft, int mainPanelWidth, int cardWidth)
{
    return mainPanelLeft >= cardWidth ? mainPanelLeft - cardWidth - 2 : mainPanelLeft + mainPanelWidth + 2;
}

// From 100 to 140 the steps are 115, 130, 140. The last step lands exactly on the target, which
// goTop relies on to stop its timer.
int NextCardTop(int current, int target)
{
    if (std::abs(current - target) <= 15)
        return target;
    return current < target ? current + 15 : current - 15;
}

TUserCardForm::TUserCardForm(IContactsClient &client, QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_client(client)
    , m_main(mainWindow)
{
    setObjectName(QStringLiteral("TUserCardForm"));
    setFixedSize(258, 176);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    m_head = new QLabel(this);
    m_head->setObjectName(QStringLiteral("imgHead"));
    m_head->setGeometry(7, 9, 48, 48);
    m_head->setScaledContents(true);
    m_relation = new QLabel(this);
    m_relation->setObjectName(QStringLiteral("ImgUserType"));
    m_relation->setGeometry(8, 64, 16, 16);
    m_camera = new QLabel(this);
    m_camera->setGeometry(33, 64, 16, 16);
    m_camera->setToolTip(QStringLiteral("有摄像头"));
    m_camera->hide();
    m_title = new QLabel(this);
    m_title->setGeometry(6, 140, 246, 30);
    m_title->setObjectName(QStringLiteral("lblCaption"));
    m_card = new TZamtrelUserCard(this);
    m_card->setGeometry(60, 6, 192, 131);
    // The slide timer repeats until goTop stops it, whereas the close timer is single-shot and
    // closeTick starts it again when needed.
    m_goTop.setInterval(10);
    connect(&m_goTop, &QTimer::timeout, this, &TUserCardForm::goTop);
    m_close.setInterval(100);
    m_close.setSingleShot(true);
    connect(&m_close, &QTimer::timeout, this, &TUserCardForm::closeTick);
}

TUserCardForm::~TUserCardForm() = default;

void TUserCardForm::SetLoginName(const QString &loginName)
{
    m_login = loginName;
    setWindowTitle(loginName);
    ContactUser user;
    UserCardInput in;
    in.loginName = loginName;
    in.known = m_client.FindUser(loginName, user);
    // The client is asked for the rest only when FindUser succeeded; otherwise the defaults of
    // UserCardInput stand.
    if (in.known) {
        in.isOwn = loginName.compare(m_client.OwnLoginName(), Qt::CaseInsensitive) == 0;
        in.isFriend = m_client.IsFriend(loginName);
        in.isBlacklisted = m_client.IsBlacklisted(loginName);
        in.state = user.LoginState;
        in.leaveMessage = user.LeaveMessage;
        in.hasCamera = user.HasCamera;
        in.serverQualifier = m_client.ServerQualifier();
    }
    m_facts = ComputeUserCard(in);
    m_relation->setToolTip(m_facts.relationHint);
    m_relation->setPixmap(RelationIcon(m_facts.relationIcon));
    m_camera->setVisible(m_facts.showCamera);
    m_title->setText(m_facts.caption);
    const QString head = in.known && QFileInfo::exists(user.HeadImageFile)
                             ? user.HeadImageFile
                             : paths::assetPath(QStringLiteral("Images/Small/DefaultHeadImage_48.bmp"));
    m_head->setPixmap(QPixmap(head));
    if (in.known) {
        TUserCardInfo info;
        info.Caption = user.Caption;
        info.Branch = user.Branch;
        // BranchPathOf is optional and is called only when the user's own branch text is blank.
        if (info.Branch.trimmed().isEmpty() && BranchPathOf)
            info.Branch = BranchPathOf(loginName);
        info.Duty = user.Duty;
        // A blank company reads as the server the user belongs to.
        info.Company = user.Company.trimmed().isEmpty() ? QString() : user.Company;
        m_card->DefaultCompany = m_client.CurrentServerName();
        // Strangers' phones and mail stay off the card; colleagues of the same server see them.
        if (m_facts.fullDetails) {
            info.Tel = user.Tel;
            info.Mobile = user.Mobile;
            info.Email = user.Email;
        }
        m_card->SetUser(info);
    } else {
        m_card->SetUser(std::nullopt);
    }
}

void TUserCardForm::ShowAt(int y)
{
    const QScreen *screen = m_main && m_main->screen() ? m_main->screen() : QGuiApplication::primaryScreen();
    // QRect::bottom() is top + height - 1, so adding 1 gives the true lower edge.
    const int workHeight = screen ? screen->availableGeometry().bottom() + 1 : 768;
    m_targetTop = UserCardTop(y, height(), workHeight);
    const QRect mainRect = m_main ? m_main->frameGeometry() : QRect(0, 0, 0, 0);
    const int left = UserCardLeft(mainRect.left(), mainRect.width(), width());
    // A hidden card appears at its target at once. A visible one jumps sideways but keeps its
    // height, and the timer brings it up or down.
    if (!isVisible()) {
        move(left, m_targetTop);
        show();
    } else {
        move(left, pos().y());
        m_goTop.start();
    }
}

void TUserCardForm::goTop()
{
    // The target is read afresh on each tick, so a ShowAt during a slide simply redirects it.
    const int next = NextCardTop(pos().y(), m_targetTop);
    move(pos().x(), next);
    if (next == m_targetTop)
        m_goTop.stop();
}

void TUserCardForm::leaveEvent(QEvent *)
{
    // Leaving only starts a 100 ms wait, which gives the pointer time to come back.
    m_close.start();
}

void TUserCardForm::closeTick()
{
    // While the pointer is over the card the check repeats every 100 ms, and OnLeave is called on
    // the first tick that finds it outside.
    if (frameGeometry().contains(QCursor::pos())) {
        m_close.start();
        return;
    }
    if (OnLeave)
        OnLeave();
}

} // namespace zam::app
