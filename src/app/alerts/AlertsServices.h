#pragma once

// What the alerts area needs of the rest of the program, and nothing more. This area turns the server's messages
// outside chats into what the user sees: custom messages (CustomMessages.h), the system-message queue
// (SystemMessageQueue.h) and its windows (SystemMessageForm.h), the rotating notice line (NoticeRotation.h,
// NoticeBar.h), the portal counters (PortalCounters.h), SMS events (SmsEvents.h) and the slide-in alerts
// (AlertForm.h and its two kinds). Everything runs on the main thread; the client's events reach the public handler
// methods through the event bridge, never by assigning client events here.
//
// The assembly implements these interfaces over the client, the settings files, the unread queue and the main
// window; each has a null object below, and tests use the one fake in tests/alerts/FakeAlertsServices.h.

#include "client/messages/SystemRecords.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <vector>

namespace zam::app::alerts {

// A friend with the mobile number the client knows (may be empty), in the order of the client's friend list.
struct FriendMobile
{
    QString LoginName;
    QString Mobile;
};

// The client's values and requests that the handlers use.
class IAlertsClient
{
public:
    virtual ~IAlertsClient() = default;
    // Kind 0: items of the receiver; 1: announcements (the answer also brings the notices).
    virtual void SendGetNotReadMessageCount(uint8_t kind) = 0;
    // A request window (kind 2) closed: its values and whether the user accepted.
    virtual void SendSystemMessageRead(uint32_t messageNumber, uint32_t number1, uint32_t number2, const QString &text,
                                       bool accepted) = 0;
    // The own login as the client holds it (may carry a domain prefix ending in "+"), and its password.
    virtual QString LoginName() const = 0;
    // The plain password, empty when the login only knows its digest (a remembered password), and the lower-case
    // MD5 hex of it.
    virtual QString Password() const = 0;
    virtual QString PasswordMD5() const = 0;
    virtual QString BranchID() const = 0;
    // The web server's base address, without a trailing "/".
    virtual QString WebServerAddress() const = 0;
    virtual bool MiniPageEnabled() const = 0;
    virtual bool MiniPageEveryTime() const = 0;
    virtual void SetMiniPageFlags(bool enabled, bool everyTime) = 0;
    virtual std::vector<FriendMobile> FriendMobiles() const = 0;
};

// The main window's part: the daily show counter, the history store, options, the tray and the unread box.
class IAlertsHost
{
public:
    virtual ~IAlertsHost() = default;
    // Today's show count of a system message (SystemMessagesCounter.XML) and one more showing.
    virtual int SystemMessageShowCount(uint32_t messageId) = 0;
    virtual void AddSystemMessageShowCount(uint32_t messageId) = 0;
    // The AutoSaveMessage option and the history store; a failing store is the host's to swallow.
    virtual bool AutoSaveMessage() const = 0;
    virtual void StoreSystemMessage(const TZamtrelSystemMessage &message) = 0;
    // Starts the tray flashing.
    virtual void StartTrayFlash() = 0;
    // The sounds, each played only when its option is on (the host knows the options).
    virtual void PlaySystemMessageSound() = 0;
    virtual void PlayMessageSound() = 0;
    // Rebuilds the unread box, collapsed (height 0) at the bottom of the work area.
    virtual void RebuildUnreadBox() = 0;
    // Opens an address in the desktop's web browser (only http and https reach it).
    virtual void OpenInBrowser(const QUrl &url) = 0;
    // The chat window of a friend (the alert's name button), and the options dialog on a page (the alert's set
    // button, page 2); OptionsDialogOpen tells whether one is open already.
    virtual void ShowTalkingForm(const QString &loginName) = 0;
    virtual bool OptionsDialogOpen() const = 0;
    virtual void ShowOptions(int startPage) = 0;
};

// The unread queue, as far as this area fills it. The host forms the keys (the fixed prefixes with the message id
// or the friend's login name) and the queue's own entry records.
class IAlertsUnreadQueue
{
public:
    virtual ~IAlertsUnreadQueue() = default;
    virtual void AddSystemMessage(std::shared_ptr<TZamtrelSystemMessage> message) = 0;
    // The SMS entry of a friend (empty login: the shared entry of senders that match no friend).
    virtual bool HasSMSEntry(const QString &ownerLogin) const = 0;
    virtual void AddSMS(const QString &ownerLogin, const QString &sender, const QString &content,
                        const QDateTime &time) = 0;
};

// The SMS windows, as far as the SMS events reach them.
class IAlertsSmsWindows
{
public:
    virtual ~IAlertsSmsWindows() = default;
    // The result of a sent SMS: the sent list's entry (when there is one) gets it and its window shows it.
    virtual void ShowSendResult(uint32_t messageId, int result) = 0;
    // About the window of a friend (empty login: the window of unmatched numbers).
    virtual bool HasWindow(const QString &ownerLogin) const = 0;
    virtual bool IsWebBrowserShown(const QString &ownerLogin) const = 0;
    virtual bool IsForeground(const QString &ownerLogin) const = 0;
    virtual void Flash(const QString &ownerLogin) = 0;
    // The window takes its peer's queued SMS out of the unread queue and shows them.
    virtual void ShowQueuedSMS(const QString &ownerLogin) = 0;
    virtual void UpdateSMSQuotaTexts() = 0;
};

// Null objects: nothing is sent, shown or stored, and every question is answered "no".
class NullAlertsClient : public IAlertsClient
{
public:
    void SendGetNotReadMessageCount(uint8_t) override {}
    void SendSystemMessageRead(uint32_t, uint32_t, uint32_t, const QString &, bool) override {}
    QString LoginName() const override { return {}; }
    QString Password() const override { return {}; }
    QString PasswordMD5() const override { return {}; }
    QString BranchID() const override { return {}; }
    QString WebServerAddress() const override { return {}; }
    bool MiniPageEnabled() const override { return false; }
    bool MiniPageEveryTime() const override { return false; }
    void SetMiniPageFlags(bool, bool) override {}
    std::vector<FriendMobile> FriendMobiles() const override { return {}; }
};

class NullAlertsHost : public IAlertsHost
{
public:
    int SystemMessageShowCount(uint32_t) override { return 0; }
    void AddSystemMessageShowCount(uint32_t) override {}
    bool AutoSaveMessage() const override { return false; }
    void StoreSystemMessage(const TZamtrelSystemMessage &) override {}
    void StartTrayFlash() override {}
    void PlaySystemMessageSound() override {}
    void PlayMessageSound() override {}
    void RebuildUnreadBox() override {}
    void OpenInBrowser(const QUrl &) override {}
    void ShowTalkingForm(const QString &) override {}
    bool OptionsDialogOpen() const override { return false; }
    void ShowOptions(int) override {}
};

class NullAlertsUnreadQueue : public IAlertsUnreadQueue
{
public:
    void AddSystemMessage(std::shared_ptr<TZamtrelSystemMessage>) override {}
    bool HasSMSEntry(const QString &) const override { return false; }
    void AddSMS(const QString &, const QString &, const QString &, const QDateTime &) override {}
};

class NullAlertsSmsWindows : public IAlertsSmsWindows
{
public:
    void ShowSendResult(uint32_t, int) override {}
    bool HasWindow(const QString &) const override { return false; }
    bool IsWebBrowserShown(const QString &) const override { return false; }
    bool IsForeground(const QString &) const override { return false; }
    void Flash(const QString &) override {}
    void ShowQueuedSMS(const QString &) override {}
    void UpdateSMSQuotaTexts() override {}
};

} // namespace zam::app::alerts
