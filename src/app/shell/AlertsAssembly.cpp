#include "app/shell/AlertsAssembly.h"

#include "app/alerts/NoticeBar.h"
#include "app/services/ChatServices.h"
#include "app/services/ClientEvents.h"
#include "app/services/MainRecords.h"
#include "app/settings/NoticeSettings.h"
#include "app/shell/MainForm.h"
#include "app/shell/SharedState.h"
#include "app/shell/ShellLogging.h"
#include "client/core/ZamtrelClient.h"
#include "client/history/ZamtrelDBHistory.h"
#include "controls/util/DesktopUtils.h"

#include <QDesktopServices>
#include <QTimeZone>

namespace zam::app {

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
        try {
            IncSystemMessageCounter(m_state.Options().UserFolders(), int(messageId));
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "system message count not kept:" << e.what();
        }
    }
    bool AutoSaveMessage() const override { return m_state.Options().Safe.AutoSaveMessage; }
    void StoreSystemMessage(const TZamtrelSystemMessage &m) override
    {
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
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(url);
    }
    void ShowTalkingForm(const QString &loginName) override { m_chats.ShowTalkingForm(loginName, true); }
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
        entry->DateTime = double(epoch.msecsTo(time)) / 86400000.0;
        m_queue.Add(SMSMessageKeyPrefix() + ownerLogin, std::move(entry));
    }

private:
    NotReadList &m_queue;
};

AlertsAssembly::AlertsAssembly(TZamtrelClient &client, TClientEvents &events, TSharedState &state,
                               IChatWindows &chats, TMainForm &mainForm, Hooks hooks)
    : m_mainForm(mainForm)
    , m_client(client)
    , m_host(std::make_unique<Host>(state, chats, mainForm, std::move(hooks)))
    , m_unread(std::make_unique<UnreadQueue>(state.NotRead()))
    , m_area(std::make_unique<alerts::AlertsArea>(m_client, *m_host, *m_unread, m_sms, &mainForm))
{
    alerts::AlertsArea *area = m_area.get();
    TMainForm *form = &mainForm;
    const auto applyLook = [area, form] {
        area->ApplySkin(form->MainSkinName());
        area->ApplyColor(form->UIMainColor());
        area->Alerts.SkinColor = form->UIMainColor();
    };
    applyLook();
    form->OnLookChanged = applyLook;
    form->PlaceTopBar(area->CreateNoticeBar(form));
    form->SetAlertsArea(area);
    form->OnLoggedOut = [area] { area->LoggedOut(); };
    alerts::AlertsClientAdapter *adapter = &m_client;
    form->OnOnlineAlert = [area, adapter](const QString &login, bool online) {
        if (const auto user = adapter->AlertUserOf(login))
            if (area->Alerts.ShowOnlineOfflineAlert(*user))
                qCInfo(lcShell) << (online ? "online alert for" : "offline alert for") << login;
    };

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
    m_events += events.Listen(&TZamtrelClientEvents::OnGetNotReadMessageCount, form,
                              [area](QObject *, int count) { area->ZamtrelClientGetNotReadMessageCount(count); });
    m_events += events.Listen(&TZamtrelClientEvents::OnGettedMiniPageSets, form,
                              [area](QObject *) { area->ZamtrelClientGettedMiniPageSets(); });
    // Once the friend list of a login is there: the portal counters are asked for (items, then announcements, whose
    // answer also brings the notices).
    m_events += events.Listen(&TZamtrelClientEvents::OnGettedFriendList, form, [adapter](QObject *) {
        try {
            adapter->SendGetNotReadMessageCount(0);
            adapter->SendGetNotReadMessageCount(1);
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "portal counters not asked for:" << e.what();
        }
    });
}

AlertsAssembly::~AlertsAssembly()
{
    m_events.clear();
    m_mainForm.SetAlertsArea(nullptr);
    m_mainForm.OnLookChanged = nullptr;
    m_mainForm.OnLoggedOut = nullptr;
    m_mainForm.OnOnlineAlert = nullptr;
}

} // namespace zam::app
