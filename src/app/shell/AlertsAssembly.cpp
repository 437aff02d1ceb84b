/*
 * Joins the alerts area to the rest of the program. Client events and main form callbacks go into
 * the area, which acts back through three adapters: Host for settings, history, sounds and
 * windows, UnreadQueue for storing what waits, and SmsWindowsBridge for the SMS windows. The
 * unread queue is the shared state: entries are filed under a prefixed key and taken out again
 * when a window shows them. The callbacks hold raw pointers, so the destructor has to detach them
 * before the members go.
 */
#include "app/shell/AlertsAssembly.h"

#include "app/alerts/NoticeBar.h"
#include "app/alerts/PortalButtons.h"
#include "app/dialogs/sms/SmsWindows.h"
#include "app/services/ChatServices.h"
#include "app/services/ClientEvents.h"
#include "app/services/MainRecords.h"
#include "app/settings/NoticeSettings.h"
#include "app/shell/MainForm.h"
#include "app/shell/SharedState.h"
#include "app/shell/ShellLogging.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelLogin.h"
#include "client/history/ZamtrelDBHistory.h"
#include "controls/util/DesktopUtils.h"

#include <QApplication>
#include <QDesktopServices>
#include <QTimeZone>

namespace zam::app {

// Answers the area's requests from the shared state, the chat windows and the main form. It keeps
// references to them, so they must outlive it. Options are looked up on each call, so a changed
// setting counts from the next message on.
class AlertsAssembly::Host : public alerts::IAlertsHost
{
public:
    Host(TSharedState &state, IChatWindows &chats, TMainForm &form, Hooks hooks)
        : m_state(state)
        , m_chats(chats)
        , m_form(form)
        , m_hooks(std::move(hooks))
    {
    }
    int SystemMessageShowCount(uint32_t messageId) override
    {
        return GetSystemMessageCounter(m_state.Options().UserFolders(), int(messageId));
    }
    void AddSystemMessageShowCount(uint32_t messageId) override
    {
        // A count that cannot be saved is only logged, so the caller goes on with the message it
        // is showing.
        try {
            IncSystemMessageCounter(m_state.Options().UserFolders(), int(messageId));
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "system message count not kept:" << e.what();
        }
    }
    bool AutoSaveMessage() const override { return m_state.Options().Safe.AutoSaveMessage; }
    void StoreSystemMessage(const TZamtrelSystemMessage &m) override
    {
        // Without an open history store the message is not recorded, and nothing is reported.
        zam::TZamtrelDBHistory *store = m_state.History().Store();
        if (!store)
            return;
        try {
            store->AddSystemMessage(int(m.MessageID), m.MessageType, m.PositionType, m.Left, m.Top, m.Width, m.Height,
                                    m.Title, m.Content, m.Url, m.AutoCloseTime);
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "system message not stored:" << e.what();
        }
    }
    void StartTrayFlash() override { m_form.StartTrayFlashing(); }
    void PlaySystemMessageSound() override
    {
        const HintAndSoundOptions &h = m_state.Options().HintAndSound;
        if (h.PlaySoundOnGetSystemMessage)
            zam::PlaySoundFile(h.SystemMessageSoundFile);
    }
    void PlayMessageSound() override
    {
        const HintAndSoundOptions &h = m_state.Options().HintAndSound;
        if (h.PlaySoundOnGetMessage)
            zam::PlaySoundFile(h.MessageSoundFile);
    }
    // The main window has no unread box of its own yet; the tray flashes for the queue.
    void RebuildUnreadBox() override {}
    void OpenInBrowser(const QUrl &url) override
    {
        // openUrl would hand any scheme to the system's handler, so everything but web addresses
        // is dropped here. QUrl keeps the scheme in lower case, which makes the plain comparison
        // enough.
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(url);
    }
    void ShowTalkingForm(const QString &loginName) override { m_chats.ShowTalkingForm(loginName, true); }
    // Both hooks may be empty: the dialog then counts as closed, and ShowOptions does nothing.
    bool OptionsDialogOpen() const override { return m_hooks.OptionsDialogOpen && m_hooks.OptionsDialogOpen(); }
    void ShowOptions(int startPage) override
    {
        if (m_hooks.ShowOptions)
            m_hooks.ShowOptions(startPage);
    }

private:
    TSharedState &m_state;
    IChatWindows &m_chats;
    TMainForm &m_form;
    Hooks m_hooks;
};

// Files entries in the queue, which hands them back as shared_ptr<void>. The key's prefix is thus
// the only mark of an entry's type: a new kind of entry needs its own prefix, or the readers'
// static casts go wrong.
class AlertsAssembly::UnreadQueue : public alerts::IAlertsUnreadQueue
{
public:
    explicit UnreadQueue(NotReadList &queue)
        : m_queue(queue)
    {
    }
    void AddSystemMessage(std::shared_ptr<TZamtrelSystemMessage> message) override
    {
        qCInfo(lcShell) << "system message" << message->MessageID << "waits in the unread queue";
        // The key is built in its own statement, because the next one moves the message away.
        const QString key = SystemMessageKeyPrefix() + QString::number(message->MessageID);
        m_queue.Add(key, std::move(message));
    }
    bool HasSMSEntry(const QString &ownerLogin) const override
    {
        return m_queue.Keys().contains(SMSMessageKeyPrefix() + ownerLogin);
    }
    void AddSMS(const QString &ownerLogin, const QString &sender, const QString &content,
                const QDateTime &time) override
    {
        auto entry = std::make_shared<TNotReadSMSMessage>();
        entry->Sender = sender;
        entry->Content = content;
        // Days since 1899-12-30, as the queue's SMS entries count time.
        const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), time.timeZone());
        // 86400000 is the number of milliseconds in a day, so a time 36 hours after the epoch is
        // kept as 1.5. ShowQueued multiplies by the same number to get the time back.
        entry->DateTime = double(epoch.msecsTo(time)) / 86400000.0;
        m_queue.Add(SMSMessageKeyPrefix() + ownerLogin, std::move(entry));
    }

private:
    NotReadList &m_queue;
};

// The SMS windows as the SMS events reach them: a window of the SMS's owner takes what waits of its peer in the
// unread queue.
class AlertsAssembly::SmsWindowsBridge : public alerts::IAlertsSmsWindows
{
public:
    explicit SmsWindowsBridge(NotReadList &queue)
        : m_queue(queue)
    {
    }
    // Not owned, and null until UseSmsWindows is called. Every method copes with null: queries
    // answer false, and actions do nothing.
    sms::SmsWindows *Windows = nullptr;

    void ShowSendResult(uint32_t messageId, int result) override
    {
        if (Windows)
            Windows->SMSResult(messageId, result);
    }
    bool HasWindow(const QString &owner) const override { return form(owner) != nullptr; }
    bool IsWebBrowserShown(const QString &owner) const override
    {
        // Answered from the SMS window itself: it must exist and be visible.
        const sms::SMSForm *f = form(owner);
        return f && f->isVisible();
    }
    bool IsForeground(const QString &owner) const override
    {
        const sms::SMSForm *f = form(owner);
        return f && f->isActiveWindow();
    }
    void Flash(const QString &owner) override
    {
        // Qt shows this alert only while the window is not the active one.
        if (sms::SMSForm *f = form(owner))
            QApplication::alert(f);
    }
    void ShowQueuedSMS(const QString &owner) override { ShowQueued(owner, false); }
    void UpdateSMSQuotaTexts() override
    {
        if (Windows)
            Windows->UpdateSMSQuotaTexts();
    }

    // The owner's SMS window shows the SMS waiting of its peer, which leave the queue; with open, the window is made
    // when there is none and comes to the front.
    bool ShowQueued(const QString &owner, bool open)
    {
        // This test and the one for the form come before Take, which empties the queue entry. With
        // no window to show them, the SMS stay waiting.
        if (!Windows)
            return false;
        sms::SMSForm *f = form(owner);
        if (!f && open)
            f = Windows->ShowSMSForm(owner, true);
        if (!f)
            return false;
        // Days since 1899-12-30, as the queue's SMS entries count time.
        const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
        int shown = 0;
        for (const std::shared_ptr<void> &entry : m_queue.Take(SMSMessageKeyPrefix() + owner)) {
            // The cast relies on everything under the SMS prefix being a TNotReadSMSMessage, as
            // AddSMS stores it.
            const auto sms = std::static_pointer_cast<TNotReadSMSMessage>(entry);
            f->ShowReceivedSMS(owner, sms->Sender.trimmed(), sms->Content,
                               epoch.addMSecs(qint64(sms->DateTime * 86400000.0)));
            ++shown;
        }
        qCInfo(lcShell).noquote() << "queued SMS shown:" << shown << "sms received in:" << f->windowTitle();
        // Only an explicit opening brings the window forward; an SMS arriving for an existing
        // window must not take the focus from the user.
        if (open) {
            f->show();
            f->raise();
            f->activateWindow();
        }
        // True means that a window was there, even when no SMS was waiting.
        return true;
    }

private:
    sms::SMSForm *form(const QString &owner) const { return Windows ? Windows->FindSMSForm(owner) : nullptr; }

    NotReadList &m_queue;
};

// The area is given references to the adapters, so these must be built first; that order comes
// from the class declaration, not from this list. The hooks are copied into Host rather than
// moved, because the body still uses them.
AlertsAssembly::AlertsAssembly(TZamtrelClient &client, TClientEvents &events, TSharedState &state,
                               IChatWindows &chats, TMainForm &mainForm, Hooks hooks)
    : m_mainForm(mainForm)
    , m_client(client)
    , m_host(std::make_unique<Host>(state, chats, mainForm, hooks))
    , m_unread(std::make_unique<UnreadQueue>(state.NotRead()))
    , m_sms(std::make_unique<SmsWindowsBridge>(state.NotRead()))
    , m_area(std::make_unique<alerts::AlertsArea>(m_client, *m_host, *m_unread, *m_sms, &mainForm))
{
    alerts::AlertsArea *area = m_area.get();
    TMainForm *form = &mainForm;
    // Run once here for the present look and then again on each change the form reports, so both
    // cases share one path.
    const auto applyLook = [area, form] {
        area->ApplySkin(form->MainSkinName());
        area->ApplyColor(form->UIMainColor());
        area->Alerts.SkinColor = form->UIMainColor();
    };
    applyLook();
    form->OnLookChanged = applyLook;
    form->PlaceTopBar(area->CreateNoticeBar(form));
    // The portal's counters and the daily page above the work area's bottom row; the mail counter opens the mail
    // page of the portal in the web pane.
    auto *portal = new alerts::PortalButtons(*area, form);
    TZamtrelClient *clientPtr = &client;
    // Evaluated whenever the portal asks, so the answer follows the current login rather than the
    // state at construction.
    portal->MiniPageOffered = [clientPtr] { return clientPtr->Logined() && clientPtr->LoginPart().ShowMiniPage; };
    if (hooks.OpenInWebPane)
        portal->OpenMail = [adapter = &m_client, open = hooks.OpenInWebPane] {
            // The address is read at the click, not now, and an empty one opens nothing. Without
            // the hook, OpenMail is left unset.
            const QString web = adapter->WebServerAddress();
            if (!web.isEmpty())
                open(QUrl(web + QStringLiteral("/rd/")));
        };
    area->Counters.SetEmailCaption(QStringLiteral("(0)"));
    portal->Refresh();
    form->PlaceWorkAreaBar(portal);
    form->SetAlertsArea(area);
    form->OnLoggedOut = [area] { area->LoggedOut(); };
    alerts::AlertsClientAdapter *adapter = &m_client;
    // A login the adapter does not know is ignored, and the log line is written only when an alert
    // was really shown.
    form->OnOnlineAlert = [area, adapter](const QString &login, bool online) {
        if (const auto user = adapter->AlertUserOf(login))
            if (area->Alerts.ShowOnlineOfflineAlert(*user))
                qCInfo(lcShell) << (online ? "online alert for" : "offline alert for") << login;
    };

    // The listeners below capture the bare area pointer. What Listen returns is gathered in
    // m_events, so that the destructor can end them all at once.
    m_events += events.Listen(&TZamtrelClientEvents::OnReceivedCustomMessage, form,
                              [area](QObject *, const QString &content) {
                                  area->ZamtrelClientReceivedCustomMessage(content);
                              });
    m_events += events.Listen(&TZamtrelClientEvents::OnReceivedSystemMessage, form,
                              [area](QObject *, std::shared_ptr<TZamtrelSystemMessage> message) {
                                  area->ZamtrelClientReceivedSystemMessage(std::move(message));
                              });
    m_events += events.Listen(
        &TZamtrelClientEvents::OnGetSystemNoticesCount, form,
        [area](QObject *, int count, const std::vector<std::shared_ptr<TSystemNotices>> &records) {
            area->ZamtrelClientGetSystemNoticesCount(count, records);
        });
    // A received SMS waits as unread under the friend of its number; an open window of that friend takes it.
    m_events += events.Listen(&TZamtrelClientEvents::OnReceivedSMS, form,
                              [area](QObject *, const QString &sender, const QString &content, const QDateTime &time) {
                                  qCInfo(lcShell) << "SMS queued as unread";
                                  area->ZamtrelClientReceivedSMS(sender, content, time);
                              });
    // Captures this, so the destructor must reset it like the other callbacks.
    form->OpenOtherUnreadEntry = [this](const QString &key) { return OpenUnreadEntry(key); };
    m_events += events.Listen(&TZamtrelClientEvents::OnGetNotReadMessageCount, form,
                              [area](QObject *, int count) { area->ZamtrelClientGetNotReadMessageCount(count); });
    m_events += events.Listen(&TZamtrelClientEvents::OnGettedMiniPageSets, form,
                              [area](QObject *) { area->ZamtrelClientGettedMiniPageSets(); });
    // Once the friend list of a login is there: the portal counters are asked for (items, then announcements, whose
    // answer also brings the notices).
    m_events += events.Listen(&TZamtrelClientEvents::OnGettedFriendList, form, [adapter, area, portal](QObject *) {
        // The counters are given 0 and redrawn before anything is asked for, so the display does
        // not depend on the requests succeeding.
        area->Counters.ZamtrelClientGetNotReadMessageCount(0);
        portal->Refresh();
        // A failed request is logged and does not leave the event handler. If the first one
        // raises, the second is not sent.
        try {
            adapter->SendGetNotReadMessageCount(0);
            adapter->SendGetNotReadMessageCount(1);
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "portal counters not asked for:" << e.what();
        }
    });
}

// Members are destroyed after this body has run, so the events and callbacks that point to the
// area or to this object are cut here first. Any callback added in the constructor needs its reset
// here.
AlertsAssembly::~AlertsAssembly()
{
    m_events.clear();
    m_mainForm.SetAlertsArea(nullptr);
    m_mainForm.OnLookChanged = nullptr;
    m_mainForm.OnLoggedOut = nullptr;
    m_mainForm.OnOnlineAlert = nullptr;
    m_mainForm.OpenOtherUnreadEntry = nullptr;
}

// Must be called before queued SMS can be shown. The pointer is only borrowed: pass null before
// the windows are deleted.
void AlertsAssembly::UseSmsWindows(sms::SmsWindows *windows)
{
    m_sms->Windows = windows;
}

// Opens what waits under a key and tells whether the key was dealt with. The SMS branch cuts off
// the prefix to get the owner's login, and gives false when no SMS window can be had.
bool AlertsAssembly::OpenUnreadEntry(const QString &key)
{
    switch (ClassifyNotReadKey(key)) {
    case NotReadKeyKind::SMS:
        return m_sms->ShowQueued(key.mid(SMSMessageKeyPrefix().size()), true);
    case NotReadKeyKind::SystemMessage:
        // Take has already removed the entries, so each must be shown in this loop. The count is
        // raised after showing, and since Host catches a failed save, the next message still gets
        // its turn.
        for (const std::shared_ptr<void> &entry : m_mainForm.NotRead().Take(key)) {
            const auto message = std::static_pointer_cast<TZamtrelSystemMessage>(entry);
            m_area->Windows.ShowDueSystemMessage(*message);
            m_host->AddSystemMessageShowCount(message->MessageID);
        }
        // Also true when nothing was waiting under the key.
        return true;
    default:
        return false;
    }
}

} // namespace zam::app
