#pragma once

// The online/offline alert: a friend's head image, name (with its caption) and watchword, and "刚刚上线" or
// "刚刚下线". The name button opens the chat with the friend, the set button the options dialog on its hint-and-sound
// page.

#include "app/alerts/AlertForm.h"

#include <QString>

#include <functional>

class QLabel;
class QMovie;

namespace zam {
class TZamtrelSpeedButton;
}

namespace zam::app::alerts {

class IAlertsHost;

// What the alert shows of a user (filled from the client's user record by the caller).
struct AlertUser
{
    QString LoginName;
    QString Caption; // the remark or display name; may be empty
    QString Watchword;
    int LoginState = 0;    // 0 offline ... 5 hidden
    QString HeadImageFile; // the cached head image (may not exist)
    int HeadImageType = 0; // 1: GIF
};

// The name line and watchword fitted into their widths (characters, not bytes). measure gives a text's width.
struct FittedUserLines
{
    QString NameText;
    bool NameShortened = false;
    QString Watchword;
    bool WatchwordShortened = false;
};
FittedUserLines FitUserLines(const QString &loginName, const QString &caption, const QString &watchword,
                             const std::function<int(const QString &)> &measureName, int nameWidth,
                             const std::function<int(const QString &)> &measureWatchword, int watchwordWidth);

// Drops a trailing "...", drops one more character and appends "...".
QString ShortenOnce(const QString &text);

class TOnlineOfflineAlertForm : public TAlertForm
{
    Q_OBJECT
public:
    // gifAnimation: the main window's ShowGIFInMailForm option.
    TOnlineOfflineAlertForm(QWidget *owner, IAlertsHost &host, TColor skinColor, bool gifAnimation);

    void SetUser(const AlertUser &user);
    void SetOffline(bool offline);
    bool Offline() const { return m_offline; }
    const AlertUser &User() const { return m_user; }
    // True while the head image is a running GIF.
    bool HeadImageAnimated() const;
    void ChangeSkinColor(TColor color) override;

    QLabel *ImgHeadImage = nullptr;
    TZamtrelSpeedButton *spbUserName = nullptr;
    QLabel *lblWatchword = nullptr;
    QLabel *lblMsg = nullptr;
    TZamtrelSpeedButton *spbSet = nullptr;
    TZamtrelSpeedButton *spbClose = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void loadHeadImage();

    IAlertsHost &m_host;
    bool m_gifAnimation = false;
    AlertUser m_user;
    bool m_offline = false;
    QMovie *m_movie = nullptr;
    TColor m_edgeColor = 0x808080;
};

} // namespace zam::app::alerts
