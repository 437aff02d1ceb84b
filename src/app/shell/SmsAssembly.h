#pragma once

// The SMS windows' place in the program beyond their client: the recipient picker's address book and city-wide
// directory, the main window's skin for every SMS window (at its opening and when it changes) and the chat windows'
// stay-on-top option.

#include "app/dialogs/sms/SmsServices.h"
#include "base/Registration.h"

#include <QSet>

#include <functional>
#include <memory>

class TZamtrelClient;

namespace zam::app {

class IAddressBookClient;
class IContactsClient;
class TClientEvents;
class TMainForm;
class TOptionsStore;

namespace sms {
class SmsWindows;
}

// The address book over its client, the city-wide directory over the protocol client (its requests through the
// contacts' client), on the client's events.
class SmsPickerSources : public sms::ISmsPickerSources
{
public:
    SmsPickerSources(TZamtrelClient &client, IAddressBookClient &book, IContactsClient &contacts, TClientEvents &events,
                     std::function<QString()> directoryServer);

    QList<sms::SmsBranch> BookGroups() const override;
    QList<sms::SmsContact> BookContacts() const override;
    bool BookGroupLoaded(const QString &groupId) const override;
    void RequestBookGroups() override;
    bool RequestBookContacts(const QString &groupIds) override;
    QList<sms::SmsBranch> CityBranches() const override;
    QList<sms::SmsContact> CityUsers() const override;
    void RequestCityBranches() override;
    bool RequestCityUsers(const QString &branchIds) override;

private:
    TZamtrelClient &m_client;
    IAddressBookClient &m_book;
    IContactsClient &m_contacts;
    std::function<QString()> m_server;
    QSet<QString> m_requestedGroups; // since the last group list
    zam::Registrations m_tokens;
};

class SmsAssembly
{
public:
    SmsAssembly(sms::SmsWindows &windows, TMainForm &mainForm, TOptionsStore &options, TZamtrelClient &client,
                IAddressBookClient &book, IContactsClient &contacts, TClientEvents &events);
    ~SmsAssembly();

private:
    sms::SmsWindows &m_windows;
    TMainForm &m_mainForm;
    SmsPickerSources m_sources;
    std::function<void()> m_prevLookChanged;
};

} // namespace zam::app
