/*
 * Assembles the protocol parts of one client and connects them. Attach builds the set and passes
 * its ownership to the client, where Of looks it up again by type. The constructor gives parts the
 * client's chat part and its user directory, then fills callback members so that a request raised
 * in one part is carried out by another.
 */
#include "client/assembly/ProtocolParts.h"

#include "client/contacts/AddressBookPart.h"
#include "client/contacts/FriendsPart.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/info/InfoPart.h"
#include "client/messages/NoticesPart.h"
#include "client/messages/ServerRequestsPart.h"
#include "client/org/OrgPart.h"

TZamtrelProtocolParts &TZamtrelProtocolParts::Attach(TZamtrelClient &client)
{
    return static_cast<TZamtrelProtocolParts &>(*client.AdoptPart(std::make_unique<TZamtrelProtocolParts>(client)));
}

TZamtrelProtocolParts *TZamtrelProtocolParts::Of(const TZamtrelClient &client)
{
    return client.FindPart<TZamtrelProtocolParts>();
}

TZamtrelProtocolParts::TZamtrelProtocolParts(TZamtrelClient &owner)
    : TZamtrelClientPart(owner)
{
    TZamtrelChatPart &chat = client.ChatPart();
    TUserDirectory &users = chat.Core.Users;
    m_org = std::make_unique<TZamtrelOrgPart>(client, users, chat);
    m_info = std::make_unique<TZamtrelInfoPart>(client, users, chat);
    m_friends = std::make_unique<TZamtrelFriendsPart>(client, users, chat);
    m_notices = std::make_unique<TZamtrelNoticesPart>(client);
    m_serverRequests = std::make_unique<TZamtrelServerRequestsPart>(client);
    m_addressBook = std::make_unique<TZamtrelAddressBookPart>(client, users, chat);
    // These callbacks capture this and reach the target part through its member at call time, so
    // wiring them is valid only while this object lives.
    m_org->OnHeadImageMissing = [this](const QString &loginName) { m_info->RequestHeadImage(loginName); };
    m_addressBook->DownloadIcon = [this](const QString &fileName) { m_info->DownloadIcon(fileName); };
    m_addressBook->ExecuteDBProcedure = [this](const QString &name, const QString &argument) {
        m_serverRequests->ExecuteDBProcedure(name, argument);
    };
}

// Defined here because the header only forward-declares the part classes, and unique_ptr needs
// their full types to delete them.
TZamtrelProtocolParts::~TZamtrelProtocolParts() = default;
