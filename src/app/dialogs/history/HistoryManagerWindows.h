#pragma once

#include "app/dialogs/history/HistoryManagerServices.h"

#include <QPointer>
#include <QString>

namespace zam::app {

class TMessagesManagerForm;

// The one message-history manager of the program: opened by the main window and by the history commands of the
// contact rows, the team list and the chat windows, which then pick a partner's or a team's history.
class THistoryManagerWindows
{
public:
    explicit THistoryManagerWindows(HistoryManagerEnv env);
    ~THistoryManagerWindows();
    THistoryManagerWindows(const THistoryManagerWindows &) = delete;
    THistoryManagerWindows &operator=(const THistoryManagerWindows &) = delete;

    // Creates the window at 0.95 of the screen's size, or brings the open one to the front.
    TMessagesManagerForm *OpenMessagesManager();
    void ShowUserHistory(const QString &loginName);
    void ShowTeamHistory(const QString &teamId);
    TMessagesManagerForm *Window() const;
    // Hides or shows the open window (the lock of the main window).
    void SetVisible(bool visible);
    void CloseAll();

    HistoryManagerEnv &Env() { return m_env; }

private:
    HistoryManagerEnv m_env;
    QPointer<TMessagesManagerForm> m_form;
};

} // namespace zam::app
