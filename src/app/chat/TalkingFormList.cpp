/*
 * Holds the open chat windows in a vector, oldest first, and decides whether a request gets an
 * existing window or a new one. Both show methods end in open(), which searches the vector, then
 * asks the Create hook and appends the result. Remove(), CloseAll() and SetEnabled() take a window
 * out of the vector before release() disposes of it, so code that runs during the disposal no
 * longer finds it. The m_opening flag spans a whole open() call, including the making and placing
 * of the window.
 */
#include "app/chat/TalkingFormList.h"

#include <QLoggingCategory>

#include <algorithm>

namespace zam::app {

Q_LOGGING_CATEGORY(lcChatWindows, "zam.chat.windows")

QPoint CascadePosition(const QRect &previous, const QSize &size, const QSize &screen)
{
    // A window of 600 by 500 after one at 100,100 goes to 120,120 on a 1920 by 1080 screen. After
    // one at 1310,100 its right edge would be 1330 + 600 = 1930, so it starts again at 0,0.
    // Touching the screen edge exactly still counts as fitting.
    const QPoint p = previous.topLeft() + QPoint(20, 20);
    if (p.x() + size.width() > screen.width() || p.y() + size.height() > screen.height())
        return {0, 0};
    return p;
}

TTalkingFormList::TTalkingFormList(Hooks hooks)
    : m_hooks(std::move(hooks))
{
}

TTalkingFormList::~TTalkingFormList()
{
    // The windows leave through CloseAll() while m_hooks is still alive, so the Release hook gets
    // them instead of the vector's own destruction.
    CloseAll();
}

ITalkingWindow *TTalkingFormList::ShowTalkingForm(const QString &loginName, bool activate, const void *client)
{
    // The query goes out even when another opening is under way: the information is wanted either way.
    if (m_hooks.IsKnownUser && m_hooks.QueryUser && !m_hooks.IsKnownUser(loginName))
        m_hooks.QueryUser(loginName);
    return open({false, loginName, client}, activate);
}

ITalkingWindow *TTalkingFormList::ShowTeamTalkingForm(const QString &teamId, bool activate, const void *client)
{
    return open({true, teamId, client}, activate);
}

ITalkingWindow *TTalkingFormList::open(const TOpenRequest &request, bool activate)
{
    if (m_opening || request.Id.isEmpty())
        return nullptr;
    m_opening = true;
    // Clears the flag on each way out, also when Create throws. It stands after the guard above,
    // so a refused nested request does not clear the flag of the opening still running.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_opening};

    for (const auto &w : m_windows) {
        const bool match = request.Team
                               ? (w->IsTeam() && w->TeamID() == request.Id)
                               : (!w->IsTeam() && w->LoginName().compare(request.Id, Qt::CaseInsensitive) == 0);
        if (match) {
            if (activate)
                w->BringToFront();
            return w.get();
        }
    }
    if (!m_hooks.Create)
        return nullptr;
    // A copy, so that the main client can be filled in; the two find methods fall back to the same
    // client when they are given none.
    TOpenRequest made = request;
    if (!made.Client)
        made.Client = m_hooks.MainClient;
    const ITalkingWindow *previous = m_windows.empty() ? nullptr : m_windows.back().get();
    // The frame is copied before Create runs, since the previous window may be removed meanwhile.
    // Afterwards the pointer is tested for null but not followed.
    const QRect previousFrame = previous ? previous->Frame() : QRect();
    std::unique_ptr<ITalkingWindow> window = m_hooks.Create(made);
    if (!window) {
        qCWarning(lcChatWindows) << "chat window could not be made for" << request.Id;
        return nullptr;
    }
    ITalkingWindow *w = window.get();
    // The window joins the list before Place() shows it, so whatever runs during the showing can
    // already find it.
    m_windows.push_back(std::move(window));
    if (previous)
        w->Place(CascadePosition(previousFrame, w->Frame().size(), m_hooks.Screen), true, activate);
    else
        w->Place(w->Frame().topLeft(), false, activate);
    return w;
}

ITalkingWindow *TTalkingFormList::FindTalkingForm(const QString &loginName, const void *client) const
{
    const void *c = client ? client : m_hooks.MainClient;
    for (const auto &w : m_windows)
        if (!w->IsTeam() && w->Client() == c && w->LoginName().compare(loginName, Qt::CaseInsensitive) == 0)
            return w.get();
    return nullptr;
}

ITalkingWindow *TTalkingFormList::FindTeamTalkingForm(const QString &teamId, const void *client) const
{
    const void *c = client ? client : m_hooks.MainClient;
    for (const auto &w : m_windows)
        if (w->IsTeam() && w->Client() == c && w->TeamID() == teamId)
            return w.get();
    return nullptr;
}

void TTalkingFormList::Remove(ITalkingWindow *window)
{
    // The pointer is compared by address and not followed, so one that is no longer in the list is
    // ignored.
    const auto it =
        std::find_if(m_windows.begin(), m_windows.end(), [window](const auto &w) { return w.get() == window; });
    if (it == m_windows.end())
        return;
    std::unique_ptr<ITalkingWindow> w = std::move(*it);
    m_windows.erase(it);
    release(std::move(w));
}

void TTalkingFormList::CloseAll()
{
    // One at a time from the oldest: a window that closes others on its way out finds a consistent list.
    while (!m_windows.empty()) {
        std::unique_ptr<ITalkingWindow> w = std::move(m_windows.front());
        m_windows.erase(m_windows.begin());
        release(std::move(w));
    }
}

void TTalkingFormList::release(std::unique_ptr<ITalkingWindow> window)
{
    // Without the hook the window is freed here, when the parameter goes out of scope.
    if (m_hooks.Release)
        m_hooks.Release(std::move(window));
}

bool TTalkingFormList::BelongsToAnotherAccount(const ITalkingWindow &window) const
{
    // A window with no recorded owner counts as belonging to the current account and is kept.
    if (window.OwnerLoginName().isEmpty() || !m_hooks.OwnLoginOf)
        return false;
    return window.OwnerLoginName().compare(m_hooks.OwnLoginOf(window.Client()), Qt::CaseInsensitive) != 0;
}

void TTalkingFormList::SetEnabled(bool enabled)
{
    for (int i = int(m_windows.size()) - 1; i >= 0; --i) {
        // Freeing a window may close others and shorten the list. If five windows shrink to one at
        // i = 4, the indexes 3 to 1 are skipped and 0 is still handled.
        if (i >= int(m_windows.size()))
            continue;
        if (BelongsToAnotherAccount(*m_windows[i])) {
            std::unique_ptr<ITalkingWindow> w = std::move(m_windows[i]);
            m_windows.erase(m_windows.begin() + i);
            release(std::move(w));
            continue;
        }
        m_windows[i]->SetEnabled(enabled);
    }
}

} // namespace zam::app
