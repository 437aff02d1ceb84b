// The team list and the team windows with many large teams: 50 teams of 500 members arriving one by one into the
// main window's list (target: all of them in 0.5 s) beside a plain QListWidget given the same rows, a team bar and a
// details window of a 500-member team.

#include "app/services/UserNotices.h"
#include "app/teams/TeamBar.h"
#include "app/teams/TeamList.h"
#include "app/teams/TeamOptionsForm.h"

#include <QApplication>
#include <QListView>
#include <QListWidget>

#include <benchmark/benchmark.h>

using namespace zam::app::teams;

namespace {

struct Client : ITeamsClient
{
    TTeamList teams;
    QString OwnLogin() const override { return QStringLiteral("u0"); }
    const TZamtrelTeamNew *FindTeam(const QString &id) const override { return teams.Find(id); }
    QStringList TeamIds() const override
    {
        QStringList ids;
        for (const auto &t : teams.Items())
            ids << t->ID;
        return ids;
    }
    std::optional<TeamUser> FindUser(const QString &login) const override
    {
        return TeamUser{login, QStringLiteral("用户") + login, QString(), int(login.size() % 3), false};
    }
};

void fill(Client &c, int teams, int members)
{
    for (int t = 0; t < teams; ++t) {
        TZamtrelTeamNew *team = c.teams.Add(QString::number(1000 + t));
        team->Name = QStringLiteral("群组 %1").arg(t);
        team->Creator = QStringLiteral("u0");
        team->AppendManager(QStringLiteral("u0"));
        team->Intro = QStringLiteral("第 %1 个群的简介").arg(t);
        for (int m = 0; m < members; ++m) {
            auto item = std::make_unique<TZamtrelTeamItem>();
            item->ID = team->ID + QLatin1Char('-') + QString::number(m);
            item->UserID = QStringLiteral("u%1").arg(m);
            team->AddMember(std::move(item));
        }
    }
}

struct Env
{
    Client client;
    NullTeamsSender sender;
    NullTeamsShell shell;
    zam::app::NullUserNotices notices;
    NullTeamUserPickers pickers;
    TeamsEnv env{client, sender, shell, notices, pickers};
};

void BM_TeamListFiftyTeamsOfFiveHundred(benchmark::State &state)
{
    Env e;
    fill(e.client, 50, 500);
    for (auto _ : state) {
        TTeamListView view(e.env, nullptr);
        view.resize(260, 600);
        view.show();
        // As the group client reports each team's data.
        for (const QString &id : e.client.TeamIds())
            view.Model().UpdateTeam(id);
        QApplication::processEvents();
        view.grab();
        benchmark::DoNotOptimize(view.Model().rowCount());
    }
}
BENCHMARK(BM_TeamListFiftyTeamsOfFiveHundred)->Unit(benchmark::kMillisecond);

// The baseline beside it: the list a person would write first, a QListWidget given one two-line item per team with the
// same texts (name, introduction, member count), added as each team's data arrives.
void BM_PlainListWidgetFiftyTeamsOfFiveHundred(benchmark::State &state)
{
    Env e;
    fill(e.client, 50, 500);
    for (auto _ : state) {
        QListWidget view;
        view.resize(260, 600);
        view.show();
        for (const QString &id : e.client.TeamIds()) {
            const TZamtrelTeamNew *team = e.client.FindTeam(id);
            view.addItem(team->Name + QStringLiteral(" (") + QString::number(team->Members().size()) +
                         QStringLiteral("个成员)\n") + team->Intro);
        }
        QApplication::processEvents();
        view.grab();
        benchmark::DoNotOptimize(view.count());
    }
}
BENCHMARK(BM_PlainListWidgetFiftyTeamsOfFiveHundred)->Unit(benchmark::kMillisecond);

void BM_TeamBarFiveHundredMembers(benchmark::State &state)
{
    Env e;
    fill(e.client, 1, 500);
    NullTeamBarHost host;
    TTeamBar bar(e.env, host, nullptr, QStringLiteral("1000"));
    bar.resize(220, 500);
    for (auto _ : state) {
        bar.Refresh();
        benchmark::DoNotOptimize(bar.MemberLogins().size());
    }
}
BENCHMARK(BM_TeamBarFiveHundredMembers)->Unit(benchmark::kMillisecond);

void BM_TeamDetailsFiveHundredMembers(benchmark::State &state)
{
    Env e;
    fill(e.client, 1, 500);
    TTeamOptionsForm form(e.env, QStringLiteral("1000"));
    for (auto _ : state) {
        form.LoadTeam();
        benchmark::DoNotOptimize(form.RowLogins().size());
    }
}
BENCHMARK(BM_TeamDetailsFiveHundredMembers)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
