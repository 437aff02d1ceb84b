/*
 * Tells single from double clicks on the tray icon and opens what belongs to each. A click only
 * notes the pointer position and starts the timer; a double click stops the timer and opens the
 * newest unread entry. If the timer runs out first, the click was single, and the program's state
 * is asked through the callbacks at that moment. A condition callback that is not set counts as
 * false, and an action callback that is not set opens nothing.
 */
#include "app/shell/TrayIcon.h"

#include "app/shell/ShellLogging.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QStyleHints>
#include <QTimer>

namespace zam::app {

// The order of the tests is the priority: (false, true, true) gives UnreadBox although the login
// would allow the state menu.
TrayClickTarget DecideTrayClick(bool updateWindowOpen, bool unreadFlashing, bool loggedInAndConnected)
{
    if (updateWindowOpen)
        return TrayClickTarget::Nothing;
    if (unreadFlashing)
        return TrayClickTarget::UnreadBox;
    return loggedInAndConnected ? TrayClickTarget::StateMenu : TrayClickTarget::TrayMenu;
}

TTrayIcon::TTrayIcon(QTimer *checkDblClick, QObject *parent)
    : QObject(parent)
    , m_icon(new QSystemTrayIcon(this))
    , m_trayMenu(new QMenu)
    , m_checkDblClick(checkDblClick)
{
    m_trayMenu->setObjectName(QStringLiteral("ppTrayIcon"));
    m_icon->setContextMenu(m_trayMenu);
    m_checkDblClick->setSingleShot(false);
    connect(m_checkDblClick, &QTimer::timeout, this, &TTrayIcon::singleClickConfirmed);
    connect(m_icon, &QSystemTrayIcon::activated, this, &TTrayIcon::Activated);
    // The desktop's tray opens this menu itself; the line tells a session log (and the program tests) what it showed.
    connect(m_trayMenu, &QMenu::aboutToShow, this, [this] {
        QStringList captions;
        for (const QAction *a : m_trayMenu->actions())
            if (!a->isSeparator() && a->isVisible())
                captions << a->text();
        qCInfo(lcShell).noquote() << "tray menu shown:" << captions.join(QStringLiteral(" | "));
    });
}

TTrayIcon::~TTrayIcon()
{
    // A QMenu takes only a widget as parent, so this object cannot own it that way, and
    // setContextMenu does not take ownership either.
    delete m_trayMenu;
}

void TTrayIcon::SetIcon(const QIcon &icon)
{
    m_icon->setIcon(icon);
}

void TTrayIcon::SetToolTip(const QString &text)
{
    m_icon->setToolTip(text);
}

QString TTrayIcon::ToolTip() const
{
    return m_icon->toolTip();
}

void TTrayIcon::Show()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_icon->show();
}

void TTrayIcon::Hide()
{
    m_icon->hide();
}

void TTrayIcon::Activated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        // Kept now because the pointer may have moved by the time the timer runs out and the menu
        // opens.
        m_clickPos = QCursor::pos();
        // Read at each click, so a changed desktop setting applies from the next one.
        m_checkDblClick->setInterval(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        if (!m_checkDblClick->isActive())
            m_checkDblClick->start();
        break;
    case QSystemTrayIcon::DoubleClick:
        // Cancels the pending single click; otherwise its menu would open on top of the unread
        // entry.
        m_checkDblClick->stop();
        if (OpenNewestUnread)
            OpenNewestUnread();
        break;
    default:
        // The right button: the tray's own context menu (QSystemTrayIcon opens it).
        break;
    }
}

void TTrayIcon::singleClickConfirmed()
{
    // The timer repeats, so without this stop one click would open its menu again after every
    // interval.
    m_checkDblClick->stop();
    const TrayClickTarget target =
        DecideTrayClick(UpdateWindowOpen && UpdateWindowOpen(), UnreadFlashing && UnreadFlashing(),
                        LoggedInAndConnected && LoggedInAndConnected());
    m_lastOpened = target;
    switch (target) {
    case TrayClickTarget::Nothing:
        break;
    case TrayClickTarget::StateMenu:
        if (PopupStateMenu)
            PopupStateMenu(m_clickPos);
        break;
    case TrayClickTarget::UnreadBox:
        if (PopupUnreadBox)
            PopupUnreadBox(m_clickPos);
        break;
    case TrayClickTarget::TrayMenu:
        popupTrayMenu(m_clickPos);
        break;
    }
}

void TTrayIcon::popupTrayMenu(const QPoint &at)
{
    m_trayMenu->popup(at);
}

} // namespace zam::app
