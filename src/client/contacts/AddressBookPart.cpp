/*
 * Sends the address-book, web-tab and settings requests as frames and turns the replies into
 * records, fields and client events. The constructor registers a handler per reply command; a
 * handler parses its payload, updates state where there is any to keep, and, except for the relay
 * port, fires an event. Groups live in this part, contacts in the shared user directory. Both
 * arrive in pages, and only the first group page empties the two lists, so groups have to be
 * requested before contacts.
 */
#include "client/contacts/AddressBookPart.h"

#include "base/Logging.h"
#include "client/core/ChatHost.h"
#include "client/core/UserDirectory.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/MessageFrame.h"
#include "client/protocol/PagedList.h"
#include "client/settings/ClientFolders.h"
#include "client/settings/UserContext.h"

using namespace zam;

namespace {
constexpr int LinesPerTab = 8;
} // namespace

QString TWebTabRecord::GetLocalFileName(const TUserContext &context) const
{
    const QString base = TZamtrelClientFolders::SafeBaseName(Image);
    // An empty base name gives an empty path; otherwise the result would be the download folder
    // itself.
    return base.isEmpty() ? QString() : context.DownloadFilesPath() + base;
}

TZamtrelAddressBookPart::TZamtrelAddressBookPart(TZamtrelClient &owner, TUserDirectory &users,
                                                 IZamtrelChatHost &userHost)
    : TZamtrelClientPart(owner)
    , m_users(users)
    , m_userHost(userHost)
{
    CommandIndex &index = client.Commands();
    // The handlers capture this, so their registrations must not outlive the part. m_frameHandlers
    // is declared last in the class and is therefore destroyed first, before the lists the
    // handlers write to.
    m_frameHandlers += index.Register(cmd::GetAddrBookGroups, [this](const QByteArray &p) { HandleAddrBookGroups(p); });
    m_frameHandlers += index.Register(cmd::GetAddrBookUsers, [this](const QByteArray &p) { HandleAddrBookUsers(p); });
    m_frameHandlers += index.Register(cmd::ManageAddrBook, [this](const QByteArray &p) { HandleManageAddrBook(p); });
    m_frameHandlers += index.Register(cmd::SysMsgInterfaces, [this](const QByteArray &p) { HandleSysMsgInterface(p); });
    m_frameHandlers += index.Register(cmd::WebTabs, [this](const QByteArray &p) { HandleWebTabs(p); });
    m_frameHandlers += index.Register(cmd::MiniPageSets, [this](const QByteArray &p) { HandleMiniPageSets(p); });
    m_frameHandlers += index.Register(cmd::GetRelayPort, [this](const QByteArray &p) { HandleRelayPort(p); });
}

TZamtrelAddressBookPart::~TZamtrelAddressBookPart() = default;

void TZamtrelAddressBookPart::SendGetAddrBookGroups()
{
    send(MessageFrameWriter(cmd::GetAddrBookGroups).frame());
}

void TZamtrelAddressBookPart::SendGetAddrBookUsers(const QString &GroupsText)
{
    send(MessageFrameWriter(cmd::GetAddrBookUsers).s16(GroupsText).frame());
}

void TZamtrelAddressBookPart::SendManageAddrBook(uint8_t Command, uint8_t Modal, const QString &ItemText)
{
    // Modal goes out before Command, the reverse of the parameter order, and the reply is read in
    // the same order. Deleting a group (Command 3, Modal 0) writes the bytes 0, 3.
    send(MessageFrameWriter(cmd::ManageAddrBook).u8(Modal).u8(Command).s16(ItemText).frame());
}

void TZamtrelAddressBookPart::SendContactOptions(const TSysMsgInterface &Interface)
{
    send(MessageFrameWriter(cmd::ContactOptions)
             .s8(client.OwnLogin())
             .s8(Interface.InterfaceID)
             .boolean(Interface.OptionA)
             .boolean(Interface.OptionB)
             .frame());
}

void TZamtrelAddressBookPart::SendGetWebTabs()
{
    send(MessageFrameWriter(cmd::GetWebTabs).frame());
}

void TZamtrelAddressBookPart::SetMiniPageSet(bool AShowMiniPage, bool AMiniPageEveryLogin)
{
    // The fields change at once, without waiting for the server; with no ExecuteDBProcedure wired
    // the change stays local. The argument is two digits, show first: true and false give "10".
    ShowMiniPage = AShowMiniPage;
    MiniPageEveryLogin = AMiniPageEveryLogin;
    if (ExecuteDBProcedure)
        ExecuteDBProcedure(QStringLiteral("ChangeMiniPageSet"),
                           QLatin1String(AShowMiniPage ? "1" : "0") + QLatin1String(AMiniPageEveryLogin ? "1" : "0"));
}

void TZamtrelAddressBookPart::SendGetRelayPort()
{
    send(MessageFrameWriter(cmd::GetRelayPort).u8(1).frame());
}

void TZamtrelAddressBookPart::SendUserNameList(const QStringList &Names)
{
    // The names share one text with a line feed between them, so a name must not contain one; an
    // empty list sends an empty text.
    send(MessageFrameWriter(cmd::UserNameList).s16(Names.join(QLatin1Char('\n'))).frame());
}

void TZamtrelAddressBookPart::HandleAddrBookGroups(const QByteArray &payload)
{
    const PagedList list = PagedList::Read(payload);
    // A page starting at entry 0 begins a new load. Contacts are cleared here too because
    // HandleAddrBookUsers only appends.
    if (list.First == 0) {
        AddrBookGroupList.Clear();
        m_users.AddrBookUserList.Clear();
    }
    LineCursor lines(list.Lines);
    for (int i = 0; i < list.Count; ++i) {
        auto group = std::make_unique<TZamtrelBranchInfo>();
        QString total;
        // Running out of lines ends the page: the half-read group is discarded and the groups
        // before it stay.
        if (!lines.Next(group->BranchID) || !lines.Next(group->ParentID) || !lines.Next(group->BranchName) ||
            !lines.Next(total)) {
            qCWarning(lcClient) << "address-book groups end inside entry" << list.First + i;
            break;
        }
        // All four lines of the entry are consumed by now, so skipping it leaves the cursor at the
        // start of the next one.
        if (group->BranchID.trimmed().isEmpty() || !ParseDecimal(total, group->TotalCount)) {
            qCWarning(lcClient) << "malformed address-book group" << list.First + i << "skipped";
            continue;
        }
        AddrBookGroupList.Add(std::move(group));
    }
    // The page position counts as well as the list size, because skipped entries keep the list
    // short. With Total 50, First 40 and Count 10 the event fires even if only 49 groups were
    // kept. A Total of 0 fires at once.
    if (AddrBookGroupList.Count() >= list.Total || list.First + list.Count >= list.Total)
        fireEvent(client.EventSender(), client.Events().OnGettedAddrBookGroups);
}

void TZamtrelAddressBookPart::HandleAddrBookUsers(const QByteArray &payload)
{
    const PagedList list = PagedList::Read(payload);
    LineCursor lines(list.Lines);
    for (int i = 0; i < list.Count; ++i) {
        QString id, name, mobile, group, tel, email, note, remark;
        if (!lines.Next(id) || !lines.Next(name) || !lines.Next(mobile) || !lines.Next(group) || !lines.Next(tel) ||
            !lines.Next(email) || !lines.Next(note) || !lines.Next(remark)) {
            qCWarning(lcClient) << "address-book contacts end inside entry" << list.First + i;
            break;
        }
        // Checked only after all eight lines are read, so the next contact still starts on its own
        // line.
        if (id.trimmed().isEmpty()) {
            qCWarning(lcClient) << "address-book contact without an id skipped";
            continue;
        }
        auto user = std::make_unique<TZamtrelUser>(id, &m_userHost, false);
        user->DisplayName = name;
        user->Mobile = mobile;
        user->BranchID = group;
        user->Tel = tel;
        user->Email = email;
        user->Note = note;
        user->Remark = remark;
        m_users.AddrBookUserList.Add(std::move(user));
    }
    // Only the page position decides here: Total 120, First 100 and Count 20 complete the load,
    // whether or not some contacts were skipped.
    if (list.First + list.Count >= list.Total)
        fireEvent(client.EventSender(), client.Events().OnGettedAddrBookUsers);
}

void TZamtrelAddressBookPart::HandleManageAddrBook(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const int modal = r.u8();
    const int command = r.u8();
    const uint32_t ret = r.u32();
    const uint32_t messageId = r.u32();
    // No list is changed here; the result goes to the listeners as received, and they have to
    // refresh what they show.
    fireEvent(client.EventSender(), client.Events().OnManageAddrBookResult, modal, command, ret, messageId);
}

void TZamtrelAddressBookPart::HandleSysMsgInterface(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    auto item = std::make_unique<TSysMsgInterface>();
    item->InterfaceID = r.s8();
    item->InterfaceName = r.s8();
    item->Description = r.s8();
    // Byte 1 means visible and any other value hidden, the opposite sense of the two options
    // below.
    item->Hidden = r.u8() != 1;
    item->Kind = r.u8();
    item->OptionA = r.u8() == 1;
    item->OptionB = r.u8() == 1;
    // The first record of an id wins. A repeated one is dropped, options included, though the
    // event still fires.
    if (!m_interfaceIndex.contains(item->InterfaceID)) {
        // The index takes the raw pointer before the move empties item. Growing the vector moves
        // only the unique_ptrs, so the pointers stay valid as long as no interface is removed.
        m_interfaceIndex.insert(item->InterfaceID, item.get());
        m_interfaces.push_back(std::move(item));
    }
    fireEvent(client.EventSender(), client.Events().OnGettedSysMsgInterfaces);
}

void TZamtrelAddressBookPart::HandleWebTabs(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const int count = r.u8();
    const QStringList lines = SplitLines(r.restBytes());
    // Three tabs need 24 lines; a shorter frame is dropped whole, with no event. A count of 0
    // passes and reports an empty list.
    if (lines.size() < count * LinesPerTab) {
        qCWarning(lcClient) << "web tabs frame shorter than its" << count << "tabs";
        return;
    }
    std::vector<std::shared_ptr<TWebTabRecord>> tabs;
    for (int i = 0; i < count; ++i) {
        const int at = i * LinesPerTab;
        auto tab = std::make_shared<TWebTabRecord>();
        tab->ID = lines[at];
        tab->Name = lines[at + 1];
        tab->Image = TZamtrelClientFolders::SafeBaseName(lines[at + 2]);
        tab->NavigateType = lines[at + 3];
        tab->PostFields = lines[at + 4];
        tab->URL = lines[at + 5];
        tab->MustShow = lines[at + 6] == QLatin1String("1");
        tab->Extra = lines[at + 7];
        if (!tab->Image.isEmpty() && DownloadIcon)
            DownloadIcon(tab->Image);
        tabs.push_back(std::move(tab));
    }
    // The counts of the tabs come as a procedure result; the main window matches them to the tabs.
    if (count != 0 && ExecuteDBProcedure) {
        // A failure to ask for the counts is only logged, so the tabs still reach the listeners
        // below.
        try {
            ExecuteDBProcedure(QStringLiteral("GetWebTabAcounts"), QString());
        } catch (const std::exception &e) {
            qCWarning(lcClient) << "web-tab counts not asked for:" << e.what();
        }
    }
    // This part keeps no copy of the tabs; a listener that needs them later has to hold on to the
    // shared pointers.
    fireEvent(client.EventSender(), client.Events().OnGetWebTabs, count, tabs);
}

void TZamtrelAddressBookPart::HandleMiniPageSets(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    const bool show = r.u8() == 1;
    const bool everyLogin = r.u8() == 1;
    // The fields are set directly, not through SetMiniPageSet, which would send the server's own
    // values back to it.
    ShowMiniPage = show;
    MiniPageEveryLogin = everyLogin;
    fireEvent(client.EventSender(), client.Events().OnGettedMiniPageSets);
}

void TZamtrelAddressBookPart::HandleRelayPort(const QByteArray &payload)
{
    MessageFrameReader r(payload);
    // No event announces the port; users of RelayPort read the field and must expect 0 until this
    // reply has come.
    RelayPort = r.u16();
}
