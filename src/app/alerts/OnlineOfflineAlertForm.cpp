#include "app/alerts/OnlineOfflineAlertForm.h"

#include "app/alerts/AlertsServices.h"
#include "app/alerts/WebPlaceholders.h"

#include "base/Paths.h"
#include "controls/buttons/ZamtrelSpeedButton.h"
#include "gfx/SkinColor.h"
#include "gfx/VclColors.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPointer>
#include <QStyle>

namespace zam::app::alerts {

namespace {

bool isAway(int state)
{
    return state == 0 || state == 5;
}

QString nameLine(const QString &name, const QString &caption)
{
    return caption.isEmpty() ? name : name + QStringLiteral("（") + caption + QStringLiteral("）");
}

} // namespace

QString ShortenOnce(const QString &text)
{
    QString s = text;
    if (s.endsWith(QLatin1String("...")))
        s.chop(3);
    s.chop(1);
    return s + QStringLiteral("...");
}

FittedUserLines FitUserLines(const QString &loginName, const QString &caption, const QString &watchword,
                             const std::function<int(const QString &)> &measureName, int nameWidth,
                             const std::function<int(const QString &)> &measureWatchword, int watchwordWidth)
{
    FittedUserLines out;
    QString name = LoginNameAfterDash(loginName);
    QString cap = caption;
    out.NameText = nameLine(name, cap);
    while (measureName(out.NameText) > nameWidth - 12) {
        if (name.size() > 3)
            name = ShortenOnce(name);
        else if (cap.size() > 3)
            cap = ShortenOnce(cap);
        else
            break;
        out.NameText = nameLine(name, cap);
        out.NameShortened = true;
    }
    out.Watchword = watchword;
    while (measureWatchword(out.Watchword) > watchwordWidth && out.Watchword.size() > 3) {
        const QString shorter = ShortenOnce(out.Watchword);
        if (shorter == out.Watchword)
            break;
        out.Watchword = shorter;
        out.WatchwordShortened = true;
    }
    return out;
}

TOnlineOfflineAlertForm::TOnlineOfflineAlertForm(QWidget *owner, IAlertsHost &host, TColor skinColor, bool gifAnimation)
    : TAlertForm(owner, QSize(193, 86), skinColor)
    , m_host(host)
    , m_gifAnimation(gifAnimation)
{
    setObjectName(QStringLiteral("OnlineOfflineAlertForm"));
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);

    ImgHeadImage = new QLabel(this);
    ImgHeadImage->setObjectName(QStringLiteral("ImgHeadImage"));
    ImgHeadImage->setGeometry(7, 8, 48, 48);
    ImgHeadImage->setScaledContents(true);
    ImgHeadImage->setStyleSheet(QStringLiteral("background: white;"));

    spbUserName = new TZamtrelSpeedButton(this);
    spbUserName->setObjectName(QStringLiteral("spbUserName"));
    spbUserName->SetTransparent(true);
    spbUserName->SetShowBorder(true);
    spbUserName->SetAutoSize(true);
    spbUserName->setText(QStringLiteral("登录名（呢称）"));
    spbUserName->move(61, 4);
    QFont bold = font();
    bold.setBold(true);
    spbUserName->setFont(bold);

    lblWatchword = new QLabel(QStringLiteral("个性签名"), this);
    lblWatchword->setObjectName(QStringLiteral("lblWatchword"));
    lblWatchword->setTextFormat(Qt::PlainText);
    lblWatchword->setGeometry(62, 27, 126, 15);
    lblWatchword->setStyleSheet(QStringLiteral("color: grey;"));

    lblMsg = new QLabel(QStringLiteral("刚刚上线/下线"), this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setGeometry(62, 44, 126, 14);

    spbSet = new TZamtrelSpeedButton(this);
    spbSet->setObjectName(QStringLiteral("spbSet"));
    spbSet->setText(QStringLiteral("设置"));
    spbSet->SetIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(16, 16).toImage());
    spbSet->SetTransparent(true);
    spbSet->setGeometry(5, 61, 47, 22);

    spbClose = new TZamtrelSpeedButton(this);
    spbClose->setObjectName(QStringLiteral("spbClose"));
    spbClose->setText(QStringLiteral("关闭"));
    spbClose->SetIcon(style()->standardIcon(QStyle::SP_DialogCloseButton).pixmap(16, 16).toImage());
    spbClose->SetTransparent(true);
    spbClose->setGeometry(141, 61, 47, 22);

    connect(spbClose, &QAbstractButton::clicked, this, &TAlertForm::SlideOutAndClose);
    connect(spbUserName, &QAbstractButton::clicked, this, [this] {
        const QString login = m_user.LoginName;
        SlideOutAndClose();
        m_host.ShowTalkingForm(login);
    });
    connect(spbSet, &QAbstractButton::clicked, this, [this] {
        if (m_host.OptionsDialogOpen())
            return;
        IAlertsHost &host = m_host;
        CloseNow();
        host.ShowOptions(2);
    });

    if (skinColor != 0)
        m_edgeColor = skinColor;
    Start();
}

void TOnlineOfflineAlertForm::ChangeSkinColor(TColor color)
{
    TAlertForm::ChangeSkinColor(color);
    if (color == 0)
        return;
    for (TZamtrelSpeedButton *b : {spbUserName, spbSet, spbClose})
        if (b)
            b->ChangeSkinColor(color);
}

bool TOnlineOfflineAlertForm::HeadImageAnimated() const
{
    return m_movie && m_movie->state() == QMovie::Running;
}

void TOnlineOfflineAlertForm::loadHeadImage()
{
    if (m_movie) {
        ImgHeadImage->setMovie(nullptr);
        delete m_movie;
        m_movie = nullptr;
    }
    QImage picture;
    const QString file = m_user.HeadImageFile;
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        if (m_user.HeadImageType == 1 && m_gifAnimation && !isAway(m_user.LoginState)) {
            auto *movie = new QMovie(file, QByteArray(), this);
            if (movie->isValid()) {
                m_movie = movie;
                ImgHeadImage->setMovie(movie);
                movie->start();
                return;
            }
            delete movie;
        }
        QImageReader reader(file);
        picture = reader.read(); // a GIF gives its first frame: the still picture
    }
    if (picture.isNull())
        picture.load(paths::assetPath(QStringLiteral("Images\\Small\\DefaultHeadImage_48.bmp")));
    if (isAway(m_user.LoginState) && !picture.isNull())
        GrayscaleBitmap(picture);
    ImgHeadImage->setPixmap(QPixmap::fromImage(picture));
}

void TOnlineOfflineAlertForm::SetUser(const AlertUser &user)
{
    m_user = user;
    loadHeadImage();
    const QFontMetrics nameFont(spbUserName->font());
    const QFontMetrics wordFont(lblWatchword->font());
    const FittedUserLines lines = FitUserLines(
        user.LoginName, user.Caption, user.Watchword, [&](const QString &t) { return nameFont.horizontalAdvance(t); },
        lblWatchword->width(), [&](const QString &t) { return wordFont.horizontalAdvance(t); }, lblWatchword->width());
    const QString full = nameLine(LoginNameAfterDash(user.LoginName), user.Caption);
    spbUserName->setToolTip(lines.NameShortened ? full : QString());
    lblWatchword->setToolTip(lines.WatchwordShortened ? user.Watchword : QString());
    spbUserName->setText(lines.NameText);
    spbUserName->adjustSize();
    lblWatchword->setText(lines.Watchword);
}

void TOnlineOfflineAlertForm::SetOffline(bool offline)
{
    m_offline = offline;
    lblMsg->setText(offline ? QStringLiteral("刚刚下线") : QStringLiteral("刚刚上线"));
}

void TOnlineOfflineAlertForm::paintEvent(QPaintEvent *event)
{
    TAlertForm::paintEvent(event);
    QPainter p(this);
    // The window's edges in the skin colour, and the white frame around the head image.
    p.setPen(TColorToQColor(m_edgeColor));
    p.drawRect(0, 0, width() - 1, height() - 1);
    p.setPen(QColor(0xB0, 0xB0, 0xB0));
    p.drawRect(5, 6, 51, 51);
}

} // namespace zam::app::alerts
