#pragma once

// The tray icon of the main window over QSystemTrayIcon. A single click (told from a double click by the double-click
// time) opens the state menu while logged in, else the tray menu; a double click opens the newest unread entry; the
// right button opens the tray menu. Desktop trays give no hover over the icon, so a single click while messages wait
// shows the unread box instead (a list of the waiting entries).

#include <QObject>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>

class QMenu;
class QTimer;

namespace zam::app {

// What a single click opens.
enum class TrayClickTarget { Nothing, StateMenu, TrayMenu, UnreadBox };
// The decision after the double-click time: nothing while the update window is open; the unread box while messages
// wait and the icon flashes; else the state menu when logged in and connected, the tray menu otherwise.
TrayClickTarget DecideTrayClick(bool updateWindowOpen, bool unreadFlashing, bool loggedInAndConnected);

class TTrayIcon : public QObject
{
    Q_OBJECT
public:
    // checkDblClick is the main window's TimerForCheckDblClick.
    TTrayIcon(QTimer *checkDblClick, QObject *parent = nullptr);
    ~TTrayIcon() override;

    QSystemTrayIcon *Icon() const { return m_icon; }
    QMenu *TrayMenu() const { return m_trayMenu; }
    void SetIcon(const QIcon &icon);
    void SetToolTip(const QString &text);
    QString ToolTip() const;
    void Show();
    void Hide();

    // The icon's activation, as QSystemTrayIcon reports it (tests call it directly).
    void Activated(QSystemTrayIcon::ActivationReason reason);
    // The last menu or box opened by a click, for tests.
    TrayClickTarget LastOpened() const { return m_lastOpened; }

    std::function<bool()> UpdateWindowOpen;
    std::function<bool()> UnreadFlashing;
    std::function<bool()> LoggedInAndConnected;
    std::function<void(const QPoint &)> PopupStateMenu;
    std::function<void(const QPoint &)> PopupUnreadBox;
    std::function<void()> OpenNewestUnread;

private:
    void singleClickConfirmed();
    void popupTrayMenu(const QPoint &at);

    QSystemTrayIcon *m_icon = nullptr;
    QMenu *m_trayMenu = nullptr;
    QTimer *m_checkDblClick = nullptr;
    QPoint m_clickPos;
    TrayClickTarget m_lastOpened = TrayClickTarget::Nothing;
};

} // namespace zam::app
