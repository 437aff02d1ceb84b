#pragma once

// The address-book page: the book's tree (on the contact tree control) with its menu `ppAddrBookList`, the
// handlers of the menu entries, and the answers of the server. Every change goes out as a command of the model and
// shows in the tree only when the server's answer confirms it; refusals and failed answers are told in a box.
//
// The program calls, from the client's events: AddrBookGroupsReceived (groups arrived), AddrBookUsersReceived
// (contacts of a group arrived), AddrBookManageResult (an answer to a command); and Start after each login, which
// asks for the groups.

#include "app/addressbook/AddressBookModel.h"
#include "app/addressbook/AddressBookServices.h"
#include "app/addressbook/Contacter.h"
#include "app/addressbook/ImportAddrBookForm.h"
#include "app/addressbook/ImportGuideForm.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QMenu;
class QAction;

namespace zam {
class TZamtrelContacterTreeView;
class TZamtrelBranch;
} // namespace zam

namespace zam::app {

class IUserNotices;
class TImportAddrBookForm;
class TImportGuideFrom;
class AddressBookTreeSource;

class AddressBookPage : public QWidget
{
    Q_OBJECT
public:
    static const QString PlaceholderKey; // "正在下载联系人"

    AddressBookPage(IAddressBookClient &client, IAddressBookPrompts &prompts, IUserNotices &notices,
                    QWidget *parent = nullptr);
    ~AddressBookPage() override;

    AddressBookModel &Model() { return m_model; }
    TZamtrelContacterTreeView *Tree() const { return m_tree; }
    QMenu *Menu() const { return m_menu; }
    QAction *MenuEntry(const QString &objectName) const;

    // After a login: fetch the groups.
    void Start();
    // Client events.
    void AddrBookGroupsReceived();
    void AddrBookUsersReceived();
    void AddrBookManageResult(int operatModal, int operatCommand, uint32_t retValue, uint32_t messageId);

    // The menu entries, by the object names of the main window's menu (miAddGroup, miCut, ...); false for a name
    // that is not one of them.
    bool Command(const QString &entry);
    void miAddGroupClick();
    void miUpdateGroupClick();
    void miDelGroupClick();
    void miAddGroupUserClick();
    void miUpdateGroupUserClick();
    void miDelGroupUserClick();
    void miSetRemarkClick();
    void miCutClick();
    void miPasteClick();
    void spbExportGroupUserClick();
    void spbImportGroupUserClick();
    // Organisation users picked elsewhere (login name, caption, phones, e-mail), added to the selected group.
    void ImportOrganisationUsers(const std::vector<AddressBookModel::KnownUser> &users);
    // The start window's organisation entry: checks the group, asks PickOrganisationUsers, adds them.
    void ImportFromOrganisation();
    // The program's picker of organisation users (modal; empty when cancelled). Unset: the entry is not offered.
    std::function<std::vector<AddressBookModel::KnownUser>()> PickOrganisationUsers;
    // The start window's file entry: opens the import window for the selected group.
    void OpenImportWindow();

    // Selection helpers (also for tests).
    QString SelectedGroupId() const; // the selected group, else the group of the selected contact
    QString SelectedContactKey() const;
    bool SelectGroup(const QString &groupId);
    bool SelectContact(const QString &key);
    // Opens a group as a click does: its contacts are fetched once. The id is a copy: a click passes the row's own
    // id, and the row goes with the tree's rebuild.
    void OpenGroup(QString groupId);

    // The open start window and import window, if any.
    TImportGuideFrom *ImportGuide() const { return m_guide; }
    TImportAddrBookForm *ImportWindow() const { return m_import; }
    // One new contact, as the import sends it (empty remark name).
    void AddAddrBookContact(const QString &name, const QString &mobile, const QString &tel, const QString &email,
                            const QString &remark, const QString &groupId);
    // Sends one new contact per record into the group; refused as a whole when the book would pass its limit.
    QString ImportContacters(const QString &groupId, const std::vector<TContacter> &records);

    // The export waiting for contacts, "" when none.
    QString PendingExportFile() const { return m_exportFile; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Logs where the tree's first row lies on the screen (for those who drive the page from outside).
    void logRows(const char *what) const;
    void buildMenu();
    void prepareMenu();
    void rebuildTree();
    void send(const AbOutcome &o);
    bool refuse(const AbOutcome &o);
    void requestGroup(const QString &groupId);
    void finishExportIfReady();

    IAddressBookClient &m_client;
    IAddressBookPrompts &m_prompts;
    IUserNotices &m_notices;
    AddressBookModel m_model;
    std::unique_ptr<AddressBookTreeSource> m_source;
    TZamtrelContacterTreeView *m_tree = nullptr;
    QMenu *m_menu = nullptr;
    QStringList m_requested; // groups asked for, in order; each answer is the next one's
    QString m_exportFile, m_exportGroup;
    QPointer<TImportAddrBookForm> m_import;
    QPointer<TImportGuideFrom> m_guide;
};

} // namespace zam::app
