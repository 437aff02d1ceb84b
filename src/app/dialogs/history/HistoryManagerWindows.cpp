/*
 * Keeps at most one history manager window and sends each request to it. The window deletes itself
 * on closing, which turns m_form null, so the next OpenMessagesManager builds a fresh one; the
 * user and team commands go through that call before they select.
 */
#include "app/dialogs/history/HistoryManagerWindows.h"

#include "app/dialogs/history/MessagesManagerForm.h"
#include "base/Logging.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace zam::app {

THistoryManagerWindows::THistoryManagerWindows(HistoryManagerEnv env)
    : m_env(std::move(env))
{
}

THistoryManagerWindows::~THistoryManagerWindows()
{
    CloseAll();
}

TMessagesManagerForm *THistoryManagerWindows::OpenMessagesManager()
{
    if (!m_form) {
        m_form = new TMessagesManagerForm(m_env);
        m_form->setAttribute(Qt::WA_DeleteOnClose);
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // A free area of 1920 x 1040 at the origin gives a window of 1824 x 988, moved to (48,
            // 26).
            m_form->resize(int(std::lround(area.width() * 0.95)), int(std::lround(area.height() * 0.95)));
            m_form->move(area.center() - m_form->rect().center());
        }
    }
    m_form->show();
    qCInfo(lcHistory) << "history manager shown";
    m_form->raise();
    m_form->activateWindow();
    return m_form;
}

void THistoryManagerWindows::ShowUserHistory(const QString &loginName)
{
    if (loginName.isEmpty())
        return;
    OpenMessagesManager()->SelectUserHistory(loginName);
}

void THistoryManagerWindows::ShowTeamHistory(const QString &teamId)
{
    if (teamId.isEmpty())
        return;
    OpenMessagesManager()->SelectTeamHistory(teamId);
}

TMessagesManagerForm *THistoryManagerWindows::Window() const
{
    return m_form.data();
}

void THistoryManagerWindows::SetVisible(bool visible)
{
    if (m_form)
        m_form->setVisible(visible);
}

void THistoryManagerWindows::CloseAll()
{
    // Deletes at once, hidden or not; with no window open this does nothing.
    delete m_form.data();
}

} // namespace zam::app
