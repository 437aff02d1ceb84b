/*
 * Connects the people picker to the protocol client, its events and the login's teams for three
 * uses: a picker beside a team window, a modal choice dialog, and the address book import, which
 * builds on that dialog. The picker receives the teams as a function, so they are read when it
 * asks and not when it is built. Its window can be deleted by its Qt parent first, so Window() may
 * turn null and is tested again once other code has had time to run.
 */
#include "app/shell/PeoplePickerAssembly.h"

#include "app/contacts/ContactsClient.h"
#include "app/dialogs/people/PickerClientAdapter.h"
#include "client/group/GroupTypes.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QVBoxLayout>

namespace zam::app {

namespace {

// The team windows' side of the picker: the window with its adapter, freed together.
class TeamPicker : public teams::ITeamUserPicker
{
public:
    explicit TeamPicker(std::unique_ptr<OwnedUserPicker> picker)
        : m_picker(std::move(picker))
    {
    }
    // Drops the callback before the picker is freed, so a selection change during teardown cannot
    // reach a caller that is closing.
    ~TeamPicker() override
    {
        if (TSelUserForm *w = m_picker->Window())
            w->OnSelectionChange = nullptr;
    }
    QWidget *Widget() override { return m_picker->Window(); }
    // Falls back to m_none once the window is gone; it is a member so that the returned reference
    // stays valid.
    QStringList &SelectedUsers() override
    {
        TSelUserForm *w = m_picker->Window();
        return w ? w->GetSelectedUsers() : m_none;
    }
    void SetOnSelectionChange(std::function<void()> changed) override
    {
        TSelUserForm *w = m_picker->Window();
        if (!w)
            return;
        // An empty function must become a null handler: wrapped in the lambda it would look set
        // and throw std::bad_function_call when called.
        if (changed)
            w->OnSelectionChange = [changed = std::move(changed)](TSelUserForm *) { changed(); };
        else
            w->OnSelectionChange = nullptr;
    }

private:
    std::unique_ptr<OwnedUserPicker> m_picker;
    QStringList m_none;
};

} // namespace

PeoplePickerAssembly::PeoplePickerAssembly(TZamtrelClient &client, TClientEvents &events,
                                           std::function<const TTeamList *()> teams, std::function<QString()> server)
    : m_client(client)
    , m_events(events)
    , m_teams(std::move(teams))
    , m_server(std::move(server))
{
}

QList<PickerTeam> PeoplePickerAssembly::TeamsOf(const TTeamList &list)
{
    QList<PickerTeam> out;
    for (const auto &t : list.Items()) {
        // Null entries and multi-talks are left out, while a team without members is kept.
        if (!t || t->IsMultiTalk)
            continue;
        PickerTeam team{t->ID, t->Name, {}};
        for (const auto &m : t->Members())
            if (m)
                team.members.append({m->UserID, m->Alias});
        out.append(team);
    }
    return out;
}

std::unique_ptr<teams::ITeamUserPicker> PeoplePickerAssembly::CreateTeamPicker(QWidget *owner)
{
    // The function is copied into the lambda, so the picker does not reach back into this object
    // for its teams. A missing function or a null list gives no teams.
    auto teams = [list = m_teams] {
        const TTeamList *l = list ? list() : nullptr;
        return l ? TeamsOf(*l) : QList<PickerTeam>{};
    };
    auto picker = std::make_unique<OwnedUserPicker>(m_client, m_events, teams, m_server, owner);
    return std::make_unique<TeamPicker>(std::move(picker));
}

std::optional<QStringList> PeoplePickerAssembly::ChooseUsers(QWidget *owner)
{
    auto teams = [list = m_teams] {
        const TTeamList *l = list ? list() : nullptr;
        return l ? TeamsOf(*l) : QList<PickerTeam>{};
    };
    QPointer<QDialog> dialog = new QDialog(owner);
    dialog->setObjectName(QStringLiteral("ChooseUsersDialog"));
    dialog->setWindowTitle(QStringLiteral("选择用户"));
    auto *layout = new QVBoxLayout(dialog);
    OwnedUserPicker picker(m_client, m_events, teams, m_server, dialog);
    TSelUserForm *form = picker.Window();
    // Turns the form into a plain child widget, so that it sits in the dialog's layout and does
    // not open as a window of its own.
    form->setWindowFlags(Qt::Widget);
    layout->addWidget(form, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(320, 420);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The owner may have gone while the dialog ran: the picker went with it.
    if (!dialog || !picker.Window()) {
        delete dialog.data();
        return std::nullopt;
    }
    // Copied before the delete, because the form is a child of the dialog and goes with it. OK
    // with nobody ticked counts as a cancel.
    const QStringList chosen = form->GetSelectedUsers();
    delete dialog.data();
    if (!accepted || chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

// Logins the contacts cannot find are dropped: three ticked users with one unknown give two
// entries. A cancelled dialog gives an empty vector.
std::vector<AddressBookModel::KnownUser> PeoplePickerAssembly::PickKnownUsers(IContactsClient &contacts, QWidget *owner)
{
    std::vector<AddressBookModel::KnownUser> users;
    for (const QString &login : ChooseUsers(owner).value_or(QStringList{})) {
        ContactUser u;
        if (contacts.FindUser(login, u))
            users.push_back({u.LoginName, u.Caption, u.Mobile, u.Tel, u.Email});
    }
    return users;
}

// Looks the actions up by name at each change, so that ones created later are caught the next
// time. The window is the connection's context, so the following ends with it.
void FollowFindUsersCommand(QAction &command, QWidget &window)
{
    const auto follow = [&command, w = QPointer<QWidget>(&window)] {
        if (!w)
            return;
        for (QAction *a : w->findChildren<QAction *>(command.objectName()))
            if (a != &command)
                a->setEnabled(command.isEnabled());
    };
    QObject::connect(&command, &QAction::changed, &window, follow);
    // The signal reports later changes only; this call applies the present state.
    follow();
}

} // namespace zam::app
