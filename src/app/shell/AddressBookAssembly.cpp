#include "app/shell/AddressBookAssembly.h"

#include "app/addressbook/AddressBookPage.h"
#include "app/contacts/ContactsClient.h"
#include "app/dialogs/people/SelUserForm.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace zam::app {

// The address book's tab: the book's tree over its bar of group and contact buttons.
QWidget *AddressBookSheet(AddressBookPage *page, QWidget *parent)
{
    auto *sheet = new QWidget(parent);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    page->setParent(sheet);
    layout->addWidget(page, 1);
    auto *bar = new QWidget(sheet);
    bar->setObjectName(QStringLiteral("pnlAddrBkStateBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    const auto button = [&](const char *name, const QString &text, void (AddressBookPage::*click)()) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setAutoRaise(true);
        QObject::connect(b, &QToolButton::clicked, page, click);
        row->addWidget(b);
    };
    button("spbAddGroup", QStringLiteral("新建组"), &AddressBookPage::miAddGroupClick);
    button("spbAddGroupUser", QStringLiteral("新增联系人"), &AddressBookPage::miAddGroupUserClick);
    button("spbImportGroupUser", QStringLiteral("导入联系人"), &AddressBookPage::spbImportGroupUserClick);
    button("spbExportGroupUser", QStringLiteral("导出联系人"), &AddressBookPage::spbExportGroupUserClick);
    row->addStretch(1);
    layout->addWidget(bar);
    return sheet;
}

namespace {

// The organisation of the own server as the people picker lists it; the picker's search and directory pages stay
// empty here (their answers are not routed to it).
class OrganisationPickerClient : public IUserPickerClient
{
public:
    explicit OrganisationPickerClient(IContactsClient &contacts)
        : m_contacts(contacts)
    {
    }
    QString OwnLogin() const override { return m_contacts.OwnLoginName(); }
    QList<PickerBranch> OrgBranches() const override
    {
        QList<PickerBranch> out;
        for (const ContactBranch &b : m_contacts.OwnBranches())
            out.append({b.ID, b.Name, b.ParentID, b.OnlineCount, b.TotalCount});
        return out;
    }
    QList<PickerUser> OrgUsers() const override
    {
        QList<PickerUser> out;
        for (const QString &login : m_contacts.UserLogins())
            if (const auto u = User(login); u && !u->branchId.isEmpty())
                out.append(*u);
        return out;
    }
    QList<PickerBranch> MoreBranches() const override { return {}; }
    QList<PickerTeam> Teams() const override { return {}; }
    std::optional<PickerUser> User(const QString &login) const override
    {
        ContactUser u;
        if (!m_contacts.FindUser(login, u))
            return std::nullopt;
        return PickerUser{u.LoginName, u.BranchID, u.Caption, u.Mobile, u.Email, u.LoginState};
    }
    void SendSearchUser(const QString &) override {}
    void RequestMoreBranches(const QString &) override {}
    void RequestMoreUsers(const QString &) override {}

private:
    IContactsClient &m_contacts;
};

} // namespace

// The people picker, modal, for the address book's organisation import: the ticked users with their phones and mail.
std::vector<AddressBookModel::KnownUser> PickOrganisationUsers(IContactsClient &contacts, QWidget *owner)
{
    OrganisationPickerClient client(contacts);
    QDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("选择用户"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *picker = new TSelUserForm(client, &dialog);
    picker->setWindowFlags(Qt::Widget);
    layout->addWidget(picker, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(320, 420);
    std::vector<AddressBookModel::KnownUser> users;
    if (dialog.exec() != QDialog::Accepted)
        return users;
    for (const QString &login : picker->GetSelectedUsers()) {
        ContactUser u;
        if (contacts.FindUser(login, u))
            users.push_back({u.LoginName, u.Caption, u.Mobile, u.Tel, u.Email});
    }
    return users;
}

} // namespace zam::app
