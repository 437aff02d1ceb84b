#pragma once

#include "base/Registration.h"
#include "client/contacts/AddressBookRecords.h"
#include "client/core/ZamtrelClient.h"
#include "client/org/BranchList.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TUserDirectory;
class IZamtrelChatHost;

// The personal address book (groups as branch records, contacts as users), the system-message interfaces and the own
// choices for them, the web tabs of the main window, the daily-news settings, the relay port and the list of names
// the main window shows.
class TZamtrelAddressBookPart : public TZamtrelClientPart
{
public:
    TZamtrelAddressBookPart(TZamtrelClient &client, TUserDirectory &users, IZamtrelChatHost &userHost);
    ~TZamtrelAddressBookPart() override;

    TZamtrelBranchList AddrBookGroupList;
    // The interfaces in arrival order; only grows during a run.
    const std::vector<std::unique_ptr<TSysMsgInterface>> &SysMsgInterfaceList() const { return m_interfaces; }
    const TSysMsgInterface *FindSysMsgInterface(const QString &id) const { return m_interfaceIndex.value(id); }
    bool ShowMiniPage = false;
    bool MiniPageEveryLogin = false;
    // The server port of the relay link; 0 until the server says.
    int RelayPort = 0;

    void SendGetAddrBookGroups();
    void SendGetAddrBookUsers(const QString &GroupsText);
    // Modal 0 group, 1 contact; Command 1 add, 2 update, 3 delete, 4/5 paste, 6 set remark.
    void SendManageAddrBook(uint8_t Command, uint8_t Modal, const QString &ItemText);
    void SendContactOptions(const TSysMsgInterface &Interface);
    void SendGetWebTabs();
    void SetMiniPageSet(bool AShowMiniPage, bool AMiniPageEveryLogin);
    void SendGetRelayPort();
    void SendUserNameList(const QStringList &Names);

    // What this part asks of the others, wired by the client: a web-tab icon download and a server procedure.
    std::function<void(const QString &fileName)> DownloadIcon;
    std::function<void(const QString &procedure, const QString &argument)> ExecuteDBProcedure;

    // Frame handlers (payload only).
    void HandleAddrBookGroups(const QByteArray &payload);
    void HandleAddrBookUsers(const QByteArray &payload);
    void HandleManageAddrBook(const QByteArray &payload);
    void HandleSysMsgInterface(const QByteArray &payload);
    void HandleWebTabs(const QByteArray &payload);
    void HandleMiniPageSets(const QByteArray &payload);
    void HandleRelayPort(const QByteArray &payload);

private:
    void send(const QByteArray &frame) { client.SendServerFrame(frame); }

    TUserDirectory &m_users;
    IZamtrelChatHost &m_userHost;
    std::vector<std::unique_ptr<TSysMsgInterface>> m_interfaces;
    QHash<QString, const TSysMsgInterface *> m_interfaceIndex;
    zam::Registrations m_frameHandlers;
};
