#pragma once

// The user picker over the real protocol client: the own organisation from the user's branches and the users in
// them, the directory of the chosen organisation server (downloaded branch by branch), the server's user search and
// the login's teams. One adapter per picker window: the answers of the directory and of the search go to the picker
// that asked for them, from its first request until either goes.

#include "app/dialogs/people/SelUserForm.h"
#include "base/Registration.h"

#include <QPointer>

#include <functional>

class TZamtrelClient;

namespace zam::app {

class TClientEvents;

class PickerClientAdapter : public IUserPickerClient
{
public:
    // teams: the login's teams; server: the organisation server the directory page shows (empty: the own one).
    PickerClientAdapter(TZamtrelClient &client, TClientEvents &events, std::function<QList<PickerTeam>()> teams,
                        std::function<QString()> server);
    ~PickerClientAdapter() override;

    // The picker the answers go to; listening starts with its first request.
    void SetPicker(TSelUserForm *picker) { m_picker = picker; }

    QString OwnLogin() const override;
    QList<PickerBranch> OrgBranches() const override;
    QList<PickerUser> OrgUsers() const override;
    QList<PickerBranch> MoreBranches() const override;
    QList<PickerTeam> Teams() const override { return m_teams ? m_teams() : QList<PickerTeam>{}; }
    std::optional<PickerUser> User(const QString &login) const override;
    void SendSearchUser(const QString &text) override;
    void RequestMoreBranches(const QString &branchId) override;
    void RequestMoreUsers(const QString &branchIds) override;

    // The users of the directory's downloaded branches, as the picker takes them.
    QList<PickerUser> MoreUsers() const;

private:
    void listenDirectory();
    QString server() const;

    TZamtrelClient &m_client;
    TClientEvents &m_events;
    std::function<QList<PickerTeam>()> m_teams;
    std::function<QString()> m_server;
    QPointer<TSelUserForm> m_picker;
    zam::Registration m_directory, m_search; // last: they go first
};

// The picker window with its own adapter: made beside its owner, freed (window first) with this object.
class OwnedUserPicker
{
public:
    OwnedUserPicker(TZamtrelClient &client, TClientEvents &events, std::function<QList<PickerTeam>()> teams,
                    std::function<QString()> server, QWidget *owner);
    ~OwnedUserPicker();
    OwnedUserPicker(const OwnedUserPicker &) = delete;
    OwnedUserPicker &operator=(const OwnedUserPicker &) = delete;

    TSelUserForm *Window() const { return m_window.data(); }

private:
    std::unique_ptr<PickerClientAdapter> m_adapter;
    QPointer<TSelUserForm> m_window;
};

} // namespace zam::app
