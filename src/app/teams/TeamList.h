#pragma once

// The main window's team list: one row per team of the login (caption, member count, intro), kept by the group
// client's events through UpdateTeam and RemoveTeam, and the team actions on its selection (chat, details, history,
// quit, disband, quit or disband the selected ones).

#include "app/teams/TeamsServices.h"

#include <QAbstractListModel>
#include <QWidget>

#include <vector>

class QAction;
class QListView;
class QMenu;

namespace zam::app::teams {

class TTeamOptionsWindows;

class TTeamListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { IdRole = Qt::UserRole + 1, SecondLineRole, MembersRole, CreatorRole, IsTempRole };

    explicit TTeamListModel(ITeamsClient &client, QObject *parent = nullptr);

    // Takes the team's row from its record: found by id or added at the end. A team the client does not hold is
    // left alone.
    void UpdateTeam(const QString &teamId);
    // Drops the row; false when there was none (events for unknown teams change nothing).
    bool RemoveTeam(const QString &teamId);
    // Rows for every team the client holds, in its order.
    void Reload();
    void Clear();

    int RowOf(const QString &teamId) const;
    QString TeamIdAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    struct Row
    {
        QString id, caption, secondLine, members, creator;
        bool temp = false;
    };
    static Row rowOf(const TZamtrelTeamNew &team);

    ITeamsClient &m_client;
    std::vector<Row> m_rows;
};

class TTeamListView : public QWidget
{
    Q_OBJECT
public:
    TTeamListView(const TeamsEnv &env, TTeamOptionsWindows *options, QWidget *parent = nullptr);
    ~TTeamListView() override;

    TTeamListModel &Model() { return m_model; }
    QStringList SelectedTeamIds() const;
    // Selects exactly these rows (tests and the main window's keyboard).
    void SelectTeams(const QStringList &teamIds);

    void SendTeamMessage();
    void SeeTeamInformation();
    void ShowTeamHistory();
    void QuitTeam();
    void DisbandTeam();
    void QuitOrDisbandTeams();
    // Enables the actions for the selection.
    void UpdateActions();

    QListView *lvTeams = nullptr;
    QMenu *ppTeamMenu = nullptr;
    QAction *actSendTeamMessage = nullptr, *actSeeTeamInformation = nullptr, *actShowTeamHistory = nullptr,
            *actQuitTeam = nullptr, *actDisbandTeam = nullptr, *actQuitOrDisbandTeams = nullptr;

private:
    QString singleSelected() const;

    TeamsEnv m_env;
    TTeamOptionsWindows *m_options;
    TTeamListModel m_model;
};

} // namespace zam::app::teams
