#pragma once

// The alerts area as the program runs it: its host over the main window, the shared options and the login's history
// store; the client's custom messages, system messages, notices, counters and mini-page settings routed to it; its
// notice line at the top of the main window; the online/offline and one-line alerts of the main window through it;
// received SMS queued as unread and taken out by their SMS windows; the unread entries of SMS and system messages.

#include "app/alerts/AlertsArea.h"
#include "app/alerts/AlertsClientAdapter.h"
#include "base/Registration.h"

#include <QUrl>

#include <functional>
#include <memory>

class TZamtrelClient;

namespace zam::app {

namespace sms {
class SmsWindows;
}

class IChatWindows;
class TClientEvents;
class TMainForm;
class TSharedState;

class AlertsAssembly
{
public:
    struct Hooks
    {
        // Whether the options dialog is open, and opening it on a page.
        std::function<bool()> OptionsDialogOpen;
        std::function<void(int page)> ShowOptions;
        // Opens an address in the web pane of the main window (the mail button's page).
        std::function<void(const QUrl &)> OpenInWebPane;
    };

    AlertsAssembly(TZamtrelClient &client, TClientEvents &events, TSharedState &state, IChatWindows &chats,
                   TMainForm &mainForm, Hooks hooks);
    ~AlertsAssembly();

    alerts::AlertsArea &Area() { return *m_area; }
    // The SMS windows a received SMS reaches once it is queued as unread; none: SMS wait in the queue only.
    void UseSmsWindows(sms::SmsWindows *windows);
    // Opens the unread entry of an SMS (its window shows what waits) or of a system message (its window); false for
    // other keys.
    bool OpenUnreadEntry(const QString &key);

private:
    class Host;
    class UnreadQueue;
    TMainForm &m_mainForm;
    alerts::AlertsClientAdapter m_client;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<UnreadQueue> m_unread;
    class SmsWindowsBridge;
    std::unique_ptr<SmsWindowsBridge> m_sms;
    std::unique_ptr<alerts::AlertsArea> m_area;
    zam::Registrations m_events;
};

} // namespace zam::app
