#include "app/shell/SmsAssembly.h"

#include "app/addressbook/AddressBookServices.h"
#include "app/contacts/ContactPages.h"
#include "app/contacts/ContactsClient.h"
#include "app/contacts/MoreUserTree.h"
#include "app/dialogs/sms/SmsClientAdapter.h"
#include "app/dialogs/sms/SmsWindows.h"
#include "app/services/ClientEvents.h"
#include "app/settings/OptionsStore.h"
#include "app/shell/MainForm.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelUser.h"

namespace zam::app {

SmsPickerSources::SmsPickerSources(TZamtrelClient &client, IAddressBookClient &book, IContactsClient &contacts,
                                   TClientEvents &events, std::function<QString()> directoryServer)
    : m_client(client)
    , m_book(book)
    , m_contacts(contacts)
    , m_server(std::move(directoryServer))
{
    // Beside the address book's page and the directory page, which hear the same answers.
    m_tokens += events.Listen(&TZamtrelClientEvents::OnGettedAddrBookGroups, [this](QObject *) {
        // A new group list empties the client's contacts: every group is to be fetched again.
        m_requestedGroups.clear();
        if (OnBookGroups)
            OnBookGroups();
    });
    m_tokens += events.Listen(&TZamtrelClientEvents::OnGettedAddrBookUsers, [this](QObject *) {
        if (OnBookContacts)
            OnBookContacts();
    });
    m_tokens += events.Listen(&TZamtrelClientEvents::OnGettedMoreBranchList, [this](QObject *) {
        if (OnCityBranches)
            OnCityBranches();
    });
    m_tokens += events.Listen(&TZamtrelClientEvents::OnGettedMoreUserList, [this](QObject *) {
        if (OnCityUsers)
            OnCityUsers();
    });
}

QList<sms::SmsBranch> SmsPickerSources::BookGroups() const
{
    QList<sms::SmsBranch> out;
    for (const AbGroup &g : m_book.Groups())
        out << sms::SmsBranch{g.Id, g.ParentId, g.Name};
    return out;
}

QList<sms::SmsContact> SmsPickerSources::BookContacts() const
{
    QList<sms::SmsContact> out;
    for (const AbContact &c : m_book.Contacts()) {
        sms::SmsContact s;
        s.LoginName = c.Key;
        s.Caption = c.Caption();
        s.Mobile = c.Mobile.trimmed();
        s.BranchId = c.GroupId;
        out << s;
    }
    return out;
}

bool SmsPickerSources::BookGroupLoaded(const QString &groupId) const
{
    if (m_requestedGroups.contains(groupId))
        return true;
    // The address book's own page may have fetched the group: every contact the server counts is held.
    int wanted = -1;
    for (const AbGroup &g : m_book.Groups())
        if (g.Id == groupId)
            wanted = g.Count;
    if (wanted < 0)
        return false;
    int held = 0;
    for (const AbContact &c : m_book.Contacts())
        held += c.GroupId == groupId ? 1 : 0;
    return held >= wanted;
}

void SmsPickerSources::RequestBookGroups()
{
    if (m_book.Online())
        m_book.SendGetAddrBookGroups();
}

bool SmsPickerSources::RequestBookContacts(const QString &groupIds)
{
    if (!m_book.Online())
        return false;
    m_book.SendGetAddrBookUsers(groupIds);
    for (const QString &id : groupIds.split(u',', Qt::SkipEmptyParts))
        m_requestedGroups.insert(id);
    return true;
}

QList<sms::SmsBranch> SmsPickerSources::CityBranches() const
{
    QList<sms::SmsBranch> out;
    for (const ContactBranch &b : m_contacts.MoreBranches())
        out << sms::SmsBranch{b.ID, b.ParentID, b.Name};
    return out;
}

QList<sms::SmsContact> SmsPickerSources::CityUsers() const
{
    // The directory's own records: a colleague is also in the friend list, under the department the organisation
    // tree gives, which need not be the directory's.
    QList<sms::SmsContact> out;
    const TZamtrelUserList &list = m_client.ChatPart().Core.Users.BranchUserList;
    for (int i = 0; i < list.Count(); ++i)
        out << sms::SmsClientAdapter::ContactOf(*list.At(i));
    return out;
}

void SmsPickerSources::RequestCityBranches()
{
    const QString server = m_server ? m_server() : QString();
    if (!server.isEmpty())
        m_contacts.SendGetMoreBranchList(server, 0);
}

bool SmsPickerSources::RequestCityUsers(const QString &branchIds)
{
    const QString server = m_server ? m_server() : QString();
    if (server.isEmpty())
        return false;
    // The sub-departments of the department clicked (the first id), then the people of all of them.
    bool number = false;
    const uint32_t first = branchIds.section(u',', 0, 0).toUInt(&number);
    if (number)
        m_contacts.SendGetMoreBranchList(server, first);
    m_contacts.SendGetMoreUserList(branchIds, server);
    return true;
}

SmsAssembly::SmsAssembly(sms::SmsWindows &windows, TMainForm &mainForm, TOptionsStore &options, TZamtrelClient &client,
                         IAddressBookClient &book, IContactsClient &contacts, TClientEvents &events)
    : m_windows(windows)
    , m_mainForm(mainForm)
    , m_sources(client, book, contacts, events,
                [&mainForm] { return mainForm.Contacts() ? mainForm.Contacts()->MoreUser().Server() : QString(); })
{
    m_windows.Sources = &m_sources;
    m_windows.Hooks.SkinName = [&mainForm] { return mainForm.MainSkinName(); };
    m_windows.Hooks.AlwaysOnTop = [&options] { return options.Style.TalkingFormAlwaysOnTop; };
    // A new skin of the main window reaches the open SMS windows (the colour comes through its own fan-out).
    m_prevLookChanged = mainForm.OnLookChanged;
    mainForm.OnLookChanged = [this] {
        if (m_prevLookChanged)
            m_prevLookChanged();
        m_windows.SetSkinOfSMSForms(m_mainForm.MainSkinName());
    };
}

SmsAssembly::~SmsAssembly()
{
    m_mainForm.OnLookChanged = m_prevLookChanged;
    m_windows.Sources = nullptr;
    m_windows.Hooks.SkinName = nullptr;
    m_windows.Hooks.AlwaysOnTop = nullptr;
}

} // namespace zam::app
