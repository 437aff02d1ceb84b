/*
 * Passes address book requests to the protocol client and copies the client's lists into plain
 * AbGroup and AbContact values. Requests go through the client's AddressBook part and are dropped
 * without notice unless Online holds, so a caller that needs to know must ask first. Groups and
 * Contacts do not ask for a connection: they copy whatever lists the client holds at that moment.
 */
#include "app/addressbook/AddressBookClientAdapter.h"

#include "base/TickClock.h"
#include "client/assembly/ProtocolParts.h"
#include "client/contacts/AddressBookPart.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/core/ZamtrelRegistration.h"
#include "client/core/ZamtrelUser.h"

namespace zam::app {

bool AddressBookClientAdapter::Online() const
{
    // Being logged in is not enough: the connection must be up and the protocol parts present,
    // since the send methods need all three.
    return m_client.Logined() && m_client.Connected() && TZamtrelProtocolParts::Of(m_client);
}

QString AddressBookClientAdapter::OwnLogin() const
{
    return m_client.OwnLogin();
}

int AddressBookClientAdapter::ContactLimit() const
{
    return m_client.Registration().Permission.GroupUserLimit;
}

void AddressBookClientAdapter::SendGetAddrBookGroups()
{
    if (TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client); parts && Online())
        parts->AddressBook().SendGetAddrBookGroups();
}

void AddressBookClientAdapter::SendGetAddrBookUsers(const QString &groupIds)
{
    if (TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client); parts && Online())
        parts->AddressBook().SendGetAddrBookUsers(groupIds);
}

void AddressBookClientAdapter::SendManageAddrBook(int operation, int target, const QString &text)
{
    // The casts keep the low 8 bits only, so an operation of 258 would go out as 2.
    if (TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client); parts && Online())
        parts->AddressBook().SendManageAddrBook(uint8_t(operation), uint8_t(target), text);
}

std::vector<AbGroup> AddressBookClientAdapter::Groups() const
{
    std::vector<AbGroup> out;
    TZamtrelProtocolParts *parts = TZamtrelProtocolParts::Of(m_client);
    // A client without protocol parts looks the same to the caller as one with no groups.
    if (!parts)
        return out;
    const TZamtrelBranchList &list = parts->AddressBook().AddrBookGroupList;
    for (int i = 0; i < list.Count(); ++i) {
        const TZamtrelBranchInfo *b = list.At(i);
        // The values are matched by position, so their order must follow AbGroup.
        out.push_back({b->BranchID, b->ParentID, b->BranchName, b->TotalCount, false});
    }
    return out;
}

std::vector<AbContact> AddressBookClientAdapter::Contacts() const
{
    std::vector<AbContact> out;
    // This list hangs off the chat part, not the protocol parts, so no null check on the parts is
    // needed here.
    const TZamtrelUserList &list = m_client.ChatPart().Core.Users.AddrBookUserList;
    for (int i = 0; i < list.Count(); ++i) {
        const TZamtrelUser *u = list.At(i);
        AbContact c;
        c.Key = u->LoginName;
        c.Name = u->DisplayName;
        c.Mobile = u->Mobile;
        c.GroupId = u->BranchID;
        c.Tel = u->Tel;
        c.Email = u->Email;
        c.Remark = u->Note;       // the contact's remark travels in the note line
        c.RemarkName = u->Remark; // and its remark name in the remark line
        out.push_back(c);
    }
    return out;
}

uint32_t AddressBookClientAdapter::Ticks() const
{
    // A 32-bit count can wrap; the unsigned difference of two readings still gives the interval,
    // as 5 - 0xFFFFFFFB = 10.
    return GetTickCount();
}

} // namespace zam::app
