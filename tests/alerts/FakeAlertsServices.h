/*
 * One object implements four interfaces of the alerts code, so a test passes the same fake
 * wherever a client, host, unread queue or set of SMS windows is wanted. A test sets plain public
 * fields for the getters to return, and the action calls append to lists or raise counters that it
 * reads afterwards. Some fields work both ways: shownToday, unreadSms and the mini-page flags are
 * changed by calls and seen again by later queries. Records pile up for the life of one fake, so a
 * test that goes through several stages compares running totals.
 */
#pragma once

// The one test stand-in for what the alerts area needs of the program: it records requests, counters, unread
// entries, sounds, browser openings and SMS-window calls, and answers with the values a test sets.

#include "app/alerts/AlertsServices.h"
#include "base/Digests.h"

#include <QMap>
#include <QStringList>
#include <stdexcept>

namespace alertstest {

using namespace zam::app::alerts;

struct FakeAlertsServices : IAlertsClient, IAlertsHost, IAlertsUnreadQueue, IAlertsSmsWindows
{
    // IAlertsClient
    void SendGetNotReadMessageCount(uint8_t kind) override { countRequests << kind; }
    void SendSystemMessageRead(uint32_t number, uint32_t n1, uint32_t n2, const QString &text, bool accepted) override
    {
        // The five arguments become one comparable string; number 4, n1 5, n2 6, text "ok" and
        // accepted true give "4|5|6|ok|1".
        replies << QStringLiteral("%1|%2|%3|%4|%5").arg(number).arg(n1).arg(n2).arg(text).arg(accepted ? 1 : 0);
    }
    QString LoginName() const override { return login; }
    QString Password() const override { return password; }
    // Worked out from the password field at each call, so a test that changes the password gets a
    // matching digest.
    QString PasswordMD5() const override { return zam::StringToMD5Hex(password); }
    QString BranchID() const override { return branch; }
    QString WebServerAddress() const override { return webServer; }
    bool MiniPageEnabled() const override { return miniEnabled; }
    bool MiniPageEveryTime() const override { return miniEveryTime; }
    // Writes the same fields the two getters read, which lets a test check that code changing the
    // flags for a moment puts them back.
    void SetMiniPageFlags(bool enabled, bool everyTime) override
    {
        miniEnabled = enabled;
        miniEveryTime = everyTime;
    }
    std::vector<FriendMobile> FriendMobiles() const override { return friends; }

    // IAlertsHost
    int SystemMessageShowCount(uint32_t id) override { return shownToday.value(id); }
    // An id not seen before starts from the zero that QMap inserts, so the first call leaves 1.
    void AddSystemMessageShowCount(uint32_t id) override { shownToday[id] += 1; }
    bool AutoSaveMessage() const override { return autoSave; }
    void StoreSystemMessage(const TZamtrelSystemMessage &m) override
    {
        // Throws before the id is recorded, so stored lists just the messages whose saving
        // succeeded.
        if (storeFails)
            throw std::runtime_error("history store closed");
        stored << m.MessageID;
    }
    void StartTrayFlash() override { ++trayFlashes; }
    void PlaySystemMessageSound() override { sounds << QStringLiteral("system"); }
    void PlayMessageSound() override { sounds << QStringLiteral("message"); }
    void RebuildUnreadBox() override { ++unreadBoxRebuilds; }
    void OpenInBrowser(const QUrl &url) override { opened << url.toString(); }
    void ShowTalkingForm(const QString &loginName) override { chats << loginName; }
    bool OptionsDialogOpen() const override { return optionsOpen; }
    void ShowOptions(int page) override { optionPages << page; }

    // IAlertsUnreadQueue
    void AddSystemMessage(std::shared_ptr<TZamtrelSystemMessage> m) override { unreadSystem << m->MessageID; }
    // Tests for the key, so the empty owner, under which unmatched senders are kept, is an entry
    // like the others.
    bool HasSMSEntry(const QString &owner) const override { return unreadSms.contains(owner); }
    // Appends "sender:content" to the owner's list in order of arrival; the time is not recorded.
    void AddSMS(const QString &owner, const QString &sender, const QString &content, const QDateTime &) override
    {
        unreadSms[owner] << sender + QLatin1Char(':') + content;
    }

    // IAlertsSmsWindows
    void ShowSendResult(uint32_t id, int result) override { smsResults << QStringLiteral("%1=%2").arg(id).arg(result); }
    bool HasWindow(const QString &owner) const override { return smsWindows.contains(owner); }
    // An owner without a window reads as 0 here, the same as a window whose page is not shown;
    // HasWindow tells the two apart.
    bool IsWebBrowserShown(const QString &owner) const override { return smsWindows.value(owner) >= 1; }
    bool IsForeground(const QString &owner) const override { return smsWindows.value(owner) == 2; }
    void Flash(const QString &owner) override { flashed << owner; }
    void ShowQueuedSMS(const QString &owner) override
    {
        // The window takes its peer's entry out of the queue.
        takenSms << owner;
        // Drops the owner's whole entry, however many messages it holds, so HasSMSEntry answers
        // false from here on.
        unreadSms.remove(owner);
    }
    void UpdateSMSQuotaTexts() override { ++quotaUpdates; }

    // Values given.
    QString login = QStringLiteral("corp+zhang-san");
    // The & and # have a meaning inside a web address, so a password put into one unencoded would
    // show up in a comparison.
    QString password = QStringLiteral("p&ss#1");
    QString branch = QStringLiteral("7");
    QString webServer = QStringLiteral("http://portal.example.org:8080");
    bool miniEnabled = false;
    bool miniEveryTime = false;
    std::vector<FriendMobile> friends;
    bool autoSave = false;
    bool storeFails = false;
    bool optionsOpen = false;
    // Login -> 0 window, page not shown; 1 shown, not foreground; 2 shown and foreground.
    QMap<QString, int> smsWindows;

    // What happened.
    QList<int> countRequests;
    QStringList replies;
    // Message id to times shown; a test may fill it beforehand to place a message at its daily
    // limit.
    QMap<uint32_t, int> shownToday;
    QList<uint32_t> stored;
    int trayFlashes = 0;
    QStringList sounds;
    int unreadBoxRebuilds = 0;
    QStringList opened;
    QStringList chats;
    QList<int> optionPages;
    QList<uint32_t> unreadSystem;
    QMap<QString, QStringList> unreadSms;
    QStringList smsResults;
    QStringList flashed;
    QStringList takenSms;
    int quotaUpdates = 0;
};

} // namespace alertstest
