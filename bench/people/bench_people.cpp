// The user picker over an organisation of 50,000 users in 2,000 branches (the shape of bench_org): opening it
// (target: shown within 300 ms) and each keystroke in its search box, the server's answer included (target: 30 ms a
// key), beside a plain baseline: a QTreeWidget filled with the same branches and names, filtered by hiding rows.
// A key's time is until its answer's first screenful is drawn; the rest of a large answer's rows are built on the
// event loop afterwards, whose longest step (fill_step_max_ms) and whole time (fill_all_max_ms) are counted beside.
// The search answers come from a plain filter over the names, as the server's would, for prefixes of one login that
// find from all 50,000 users down to a few.

#include "../org/OrgShape.h"

#include "app/dialogs/people/SelUserForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

using namespace zam::app;

namespace {

constexpr int Users = 50000;

const zambench::OrgShape &org()
{
    static const zambench::OrgShape shape = zambench::MakeOrgShape(Users);
    return shape;
}

struct Client : IUserPickerClient
{
    QList<PickerBranch> branches;
    QList<PickerUser> users;
    TSelUserForm *picker = nullptr;
    int found = 0;
    double answerMs = 0; // the time the answers took to make, summed

    Client()
    {
        const zambench::OrgShape &o = org();
        for (int i = 0; i < o.branchIds.size(); ++i)
            branches.append({o.branchIds[i], o.branchNames[i], o.parentIds[i], 0, 0});
        for (int i = 0; i < o.logins.size(); ++i)
            users.append({o.logins[i], o.userBranchIds[i], o.names[i], QStringLiteral("13900000000"), {}, o.states[i]});
    }
    QString OwnLogin() const override { return QStringLiteral("staff7"); }
    QList<PickerBranch> OrgBranches() const override { return branches; }
    QList<PickerUser> OrgUsers() const override { return users; }
    QList<PickerBranch> MoreBranches() const override { return {}; }
    QList<PickerTeam> Teams() const override { return {}; }
    std::optional<PickerUser> User(const QString &) const override { return std::nullopt; }
    // The server's answer at once: the users whose login or name holds the text.
    void SendSearchUser(const QString &text) override
    {
        QElapsedTimer made;
        made.start();
        QList<PickerUser> hits;
        hits.reserve(users.size());
        for (const PickerUser &u : users)
            if (u.login.contains(text, Qt::CaseInsensitive) || u.caption.contains(text, Qt::CaseInsensitive))
                hits.append(u);
        found = int(hits.size());
        answerMs += made.nsecsElapsed() / 1e6;
        if (picker)
            picker->SearchUserResult(hits);
    }
    void RequestMoreBranches(const QString &) override {}
    void RequestMoreUsers(const QString &) override {}
};

void BM_PickerOpens(benchmark::State &state)
{
    Client client;
    for (auto _ : state) {
        auto *picker = new TSelUserForm(client);
        picker->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(picker);
        state.PauseTiming();
        delete picker;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["users"] = Users;
}
BENCHMARK(BM_PickerOpens)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PlainTreeOpens(benchmark::State &state)
{
    const zambench::OrgShape &o = org();
    for (auto _ : state) {
        auto *tree = new QTreeWidget;
        tree->setUpdatesEnabled(false);
        QHash<QString, QTreeWidgetItem *> byId;
        for (int i = 0; i < o.branchIds.size(); ++i) {
            QTreeWidgetItem *parent = byId.value(o.parentIds[i]);
            auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
            item->setText(0, o.branchNames[i]);
            byId.insert(o.branchIds[i], item);
        }
        for (int i = 0; i < o.logins.size(); ++i)
            (new QTreeWidgetItem(byId.value(o.userBranchIds[i])))->setText(0, o.names[i]);
        tree->setUpdatesEnabled(true);
        tree->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        delete tree;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainTreeOpens)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The last key of a prefix of "staff12345": from the whole organisation ("s") down to one user.
const char *const Prefixes[] = {"s", "staff1", "staff12", "staff123", "staff1234", "staff12345"};

void BM_PickerKeystroke(benchmark::State &state)
{
    Client client;
    TSelUserForm picker(client);
    client.picker = &picker;
    picker.show();
    picker.PageControl->setCurrentIndex(1);
    QCoreApplication::processEvents();
    const QString prefix = QString::fromLatin1(Prefixes[state.range(0)]);
    double longestStep = 0, longestFill = 0;
    client.answerMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        picker.edtSearchMoreUser->setFocus();
        picker.edtSearchMoreUser->setText(prefix.chopped(1));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer fill;
        fill.start();
        QTest::keyClick(picker.edtSearchMoreUser, prefix.back().toLatin1());
        QCoreApplication::processEvents();
        state.PauseTiming();
        // The rest of the rows are built on the event loop: the longest single step there is what the next key
        // may wait for; the whole answer is in by the fill time. The next key then replaces a complete answer.
        while (picker.SearchRowsToCome() > 0) {
            QElapsedTimer step;
            step.start();
            QCoreApplication::processEvents();
            longestStep = std::max(longestStep, step.nsecsElapsed() / 1e6);
        }
        longestFill = std::max(longestFill, fill.nsecsElapsed() / 1e6);
        state.ResumeTiming();
    }
    state.SetLabel(prefix.toStdString());
    state.counters["found"] = client.found;
    state.counters["fill_step_max_ms"] = longestStep;
    state.counters["fill_all_max_ms"] = longestFill;
    // Of a key's time, what the stand-in server took to make its answer (a fresh answer list of 50,000 users costs
    // page faults until the allocator keeps such blocks): the picker's own share is the rest.
    state.counters["answer_ms"] = client.answerMs / double(state.iterations());
}
BENCHMARK(BM_PickerKeystroke)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_PlainTreeFilterKeystroke(benchmark::State &state)
{
    const zambench::OrgShape &o = org();
    QTreeWidget tree;
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < o.logins.size(); ++i) {
        auto *item = new QTreeWidgetItem(&tree, QStringList{o.names[i], o.logins[i]});
        items.append(item);
    }
    tree.show();
    QCoreApplication::processEvents();
    const QString prefix = QString::fromLatin1(Prefixes[state.range(0)]);
    int shown = 0;
    for (auto _ : state) {
        shown = 0;
        for (QTreeWidgetItem *item : items) {
            const bool hit = item->text(1).contains(prefix, Qt::CaseInsensitive) ||
                             item->text(0).contains(prefix, Qt::CaseInsensitive);
            item->setHidden(!hit);
            shown += hit;
        }
        QCoreApplication::processEvents();
    }
    state.SetLabel(prefix.toStdString());
    state.counters["found"] = shown;
}
BENCHMARK(BM_PlainTreeFilterKeystroke)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
