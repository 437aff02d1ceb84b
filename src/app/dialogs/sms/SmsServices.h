#pragma once

// What the SMS windows need of the rest of the program, as narrow interfaces: the protocol client's SMS requests and
// user data and the history store; the message boxes go through the program's user notices. The adapters over the
// real objects live beside the windows; tests give fakes.

#include "app/services/UserNotices.h"

#include <QDateTime>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace zam::app::sms {

struct SmsContact
{
    QString LoginName;
    QString Caption;
    QString Mobile;
    int State = 0;
    QString LeaveMessage;
    QString Watchword;
    // The address-book group or city-wide department the person is listed under in the picker.
    QString BranchId;

    QString DisplayName() const { return Caption.isEmpty() ? LoginName : Caption; }
};

struct SmsTeam
{
    QString Id;
    QString Name;
    QStringList Members;
};

// The rights and the quota the server granted; QuotaMode -1 until the first quota answer.
struct SmsAllowance
{
    bool CanSendSMS = false;
    bool CanSendGroupSMS = false;
    bool PerDay = true;
    int QuotaMode = -1;
    uint32_t SentCount = 0;
    uint32_t RemainingCount = 0;
};

class ISmsClient
{
public:
    virtual ~ISmsClient() = default;
    virtual bool Logined() const = 0;
    virtual QString OwnLoginName() const = 0;
    virtual QString OwnCaption() const = 0;
    virtual std::optional<SmsContact> User(const QString &loginName) const = 0;
    virtual SmsAllowance Allowance() const = 0;
    virtual void SendSMS(const QString &number, const QString &text, uint32_t messageId, bool timed,
                         const QDateTime &sendTime) = 0;
    virtual void SendGetCanSendSMSCount() = 0;
    // The sources of the recipient picker.
    virtual QList<SmsContact> Organisation() const = 0;
    virtual QList<SmsContact> Friends() const = 0;
    virtual QList<SmsTeam> Teams() const = 0;
    // The web page of the own SMS records (logged in through the web login), or empty while it is not known.
    virtual QString SmsManageUrl() const { return {}; }
    // The user search of the directory: the answer comes to onResult until EndSearch; false when no search can go out.
    virtual bool SearchDirectory(const QString &keyword, std::function<void(const QList<SmsContact> &)> onResult)
    {
        (void)keyword;
        (void)onResult;
        return false;
    }
    virtual void EndSearch() {}
};

// One branch of the picker's trees: a group of the personal address book or a department of the city-wide directory.
struct SmsBranch
{
    QString Id;
    QString ParentId; // "0" (or a parent not listed) for a top branch
    QString Name;
};

// The picker's address book and city-wide directory, fetched a branch at a time. The answers come to the callbacks
// the picker sets while it is open (and clears when it goes); the lists are what the client holds at that moment.
class ISmsPickerSources
{
public:
    virtual ~ISmsPickerSources() = default;
    // The personal address book: its groups and the contacts held so far (BranchId: their group).
    virtual QList<SmsBranch> BookGroups() const = 0;
    virtual QList<SmsContact> BookContacts() const = 0;
    // True when the group's contacts are held already and need no request.
    virtual bool BookGroupLoaded(const QString &groupId) const = 0;
    virtual void RequestBookGroups() = 0;
    // Group ids joined with ","; false when nothing can be asked (not logged in).
    virtual bool RequestBookContacts(const QString &groupIds) = 0;
    // The city-wide directory: its departments and the people fetched so far (BranchId: their department).
    virtual QList<SmsBranch> CityBranches() const = 0;
    virtual QList<SmsContact> CityUsers() const = 0;
    // The top departments, when none are held yet.
    virtual void RequestCityBranches() = 0;
    // The people of the departments (ids joined with ","; the first one is the department clicked) and that
    // department's sub-departments; false when nothing can be asked.
    virtual bool RequestCityUsers(const QString &branchIds) = 0;

    std::function<void()> OnBookGroups, OnBookContacts, OnCityBranches, OnCityUsers;
};

// No address book and no directory: the pages stay empty.
class NullSmsPickerSources : public ISmsPickerSources
{
public:
    QList<SmsBranch> BookGroups() const override { return {}; }
    QList<SmsContact> BookContacts() const override { return {}; }
    bool BookGroupLoaded(const QString &) const override { return true; }
    void RequestBookGroups() override {}
    bool RequestBookContacts(const QString &) override { return false; }
    QList<SmsBranch> CityBranches() const override { return {}; }
    QList<SmsContact> CityUsers() const override { return {}; }
    void RequestCityBranches() override {}
    bool RequestCityUsers(const QString &) override { return false; }
};

// What an SMS window takes from the main window: its stored bounds, the send-key option, the history manager, the
// browser, the file chooser and the colour of the look. Unset hooks leave the feature out (or a plain default).
struct SmsFormHooks
{
    std::function<QRect()> StoredBounds;
    std::function<void(const QRect &)> StoreBounds;
    std::function<bool()> CtrlEnterSends;
    std::function<void(bool)> SetCtrlEnterSends;
    std::function<void(const QString &)> ShowHistory;
    std::function<void(const QString &)> OpenUrl;
    // Proposed file name and filter in, chosen path out (empty: cancelled).
    std::function<QString(QWidget *, const QString &, const QString &)> ChooseSaveFile;
    // The main window's colour of the look as a VCL colour; -1 for none.
    std::function<int()> UIColor;
    // The main window's skin name ("MainForm" is taken out of it); empty keeps the built-in frame.
    std::function<QString()> SkinName;
    // The chat windows' stay-on-top option: the SMS windows follow it when they open.
    std::function<bool()> AlwaysOnTop;
};

// Kind -2: exchanged with a known user, -3: with a bare number.
class ISmsHistory
{
public:
    virtual ~ISmsHistory() = default;
    virtual void AddSMSMessage(const QString &sender, const QString &receiver, int kind, const QString &text,
                               const QDateTime &time) = 0;
};

} // namespace zam::app::sms
