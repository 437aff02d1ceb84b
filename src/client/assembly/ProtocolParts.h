#pragma once

#include "client/core/ZamtrelClient.h"

#include <memory>

class TZamtrelOrgPart;
class TZamtrelInfoPart;
class TZamtrelFriendsPart;
class TZamtrelNoticesPart;
class TZamtrelServerRequestsPart;
class TZamtrelAddressBookPart;

// The parts of the protocol client above its core: organisation, user information, search and friends, address book
// and small requests, system messages and notices, server requests. Whoever assembles a client attaches them once
// (the client owns them from then on) and wires what they ask of each other; none includes another.
class TZamtrelProtocolParts : public TZamtrelClientPart
{
public:
    // Makes the parts, hands them to the client and returns them.
    static TZamtrelProtocolParts &Attach(TZamtrelClient &client);
    // The parts attached to that client; nil when none were.
    static TZamtrelProtocolParts *Of(const TZamtrelClient &client);

    explicit TZamtrelProtocolParts(TZamtrelClient &client);
    ~TZamtrelProtocolParts() override;

    TZamtrelOrgPart &Org() { return *m_org; }
    TZamtrelInfoPart &Info() { return *m_info; }
    TZamtrelFriendsPart &Friends() { return *m_friends; }
    TZamtrelNoticesPart &Notices() { return *m_notices; }
    TZamtrelServerRequestsPart &ServerRequests() { return *m_serverRequests; }
    TZamtrelAddressBookPart &AddressBook() { return *m_addressBook; }

private:
    std::unique_ptr<TZamtrelOrgPart> m_org;
    std::unique_ptr<TZamtrelInfoPart> m_info;
    std::unique_ptr<TZamtrelFriendsPart> m_friends;
    std::unique_ptr<TZamtrelNoticesPart> m_notices;
    std::unique_ptr<TZamtrelServerRequestsPart> m_serverRequests;
    std::unique_ptr<TZamtrelAddressBookPart> m_addressBook;
};
