// The message-history manager window on a file of 1,000,000 messages: the time from choosing a partner to the shown
// newest page, and a keyword search over that partner's 10,000 messages, measured to the shown result. While they
// run a 5 ms timer on the main thread records its longest gap ("stall_ms"): the window must stay responsive.
//
// BM_Store* ask a store directly, the yardstick of the search (the manager's at most 1.5 times it).
// ZAM_BENCH_HISTORY_MESSAGES sets another size.

#include "../common/BenchMain.h"

#include "app/dialogs/history/MessagesManagerForm.h"
#include "app/services/ShellServices.h"
#include "client/history/ZamtrelDBHistory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

struct SilentNotices : zam::app::IUserNotices
{
    void Information(const QString &, const QString &) override {}
    bool Confirm(const QString &, const QString &) override { return true; }
};

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    SilentNotices notices;

    Fixture()
    {
        int total = qEnvironmentVariableIntValue("ZAM_BENCH_HISTORY_MESSAGES");
        if (total <= 0)
            total = 1000000;
        path = dir.filePath("MessageHistory.DAT");
        zam::TZamtrelDBHistory store;
        store.SetUserID("alice");
        store.Open(path);
        const QDateTime start(QDate(2020, 1, 1), QTime(8, 0), Qt::UTC);
        const int every = std::max(1, total / 10000);
        store.RunInTransaction([&] {
            for (int i = 0; i < total; ++i) {
                const QString body = QString("message %1 topic %2").arg(i).arg(i % 7);
                if (i % every == 0) {
                    const bool mine = (i / every) % 2;
                    store.AddMessage("-1", mine ? "alice" : "bob", mine ? "bob" : "alice", start.addSecs(i), "", body,
                                     false);
                } else {
                    store.AddMessage("-1", QString("user%1").arg(i % 500), "alice", start.addSecs(i), "", body, false);
                }
            }
        });
        std::fprintf(stderr, "built %d messages\n", total);
    }

    zam::app::HistoryManagerEnv env()
    {
        zam::app::HistoryManagerEnv e{notices};
        e.ownLoginName = [] { return QString("alice"); };
        e.historyFileName = [this] { return path; };
        e.friendLogins = [] { return QStringList{"bob"}; };
        e.userCaption = [](const QString &) { return std::optional<QString>(QString()); };
        e.teams = [] { return QList<zam::app::HistoryTeam>{}; };
        return e;
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Runs the event loop until the form has no request open; returns the longest gap between two timer ticks.
double runUntilIdle(zam::app::TMessagesManagerForm &form)
{
    QElapsedTimer gap;
    gap.start();
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.nsecsElapsed());
        gap.restart();
    });
    tick.start();
    while (form.Busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    longest = std::max(longest, gap.nsecsElapsed());
    return double(longest) / 1e6;
}

void BM_ManagerFirstPage(benchmark::State &state)
{
    Fixture &f = fixture();
    zam::app::TMessagesManagerForm form(f.env());
    form.show();
    runUntilIdle(form);
    double stall = 0;
    for (auto _ : state) {
        form.Senders()->setCurrentItem(nullptr);
        QElapsedTimer t;
        t.start();
        form.SelectUserHistory("bob");
        stall = std::max(stall, runUntilIdle(form));
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["rows"] = form.Contents()->topLevelItemCount();
    state.counters["stall_ms"] = stall;
}

void BM_ManagerKeywordSearch(benchmark::State &state)
{
    Fixture &f = fixture();
    zam::app::TMessagesManagerForm form(f.env());
    form.show();
    runUntilIdle(form);
    form.findChild<QLineEdit *>("edKeyword")->setText("topic 3");
    double stall = 0;
    for (auto _ : state) {
        // The result node puts the range back to all records: bob's conversation is chosen again each time.
        form.findChild<QComboBox *>("cbSearchRange")->setCurrentIndex(1);
        QElapsedTimer t;
        t.start();
        form.Search();
        stall = std::max(stall, runUntilIdle(form));
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["rows"] = form.Contents()->topLevelItemCount();
    state.counters["stall_ms"] = stall;
}

// The yardsticks: the same page and the same search asked of a store straight, on this thread, with no window and
// no hand-over between threads. The bodies are enciphered, so the keyword cannot go into the SQL: the best a plain
// query does is read the conversation's rows through its index and look into each deciphered body.
void BM_StoreFirstPage(benchmark::State &state)
{
    Fixture &f = fixture();
    zam::TZamtrelDBHistory store;
    store.SetUserID("alice");
    store.Open(f.path);
    int rows = 0;
    for (auto _ : state)
        rows = store.SearchMessagePage("-2", "bob", "alice", QDateTime(), 0, 1000000, 20).Items.size();
    state.counters["rows"] = rows;
}

void BM_StoreKeywordSearch(benchmark::State &state)
{
    Fixture &f = fixture();
    zam::TZamtrelDBHistory store;
    store.SetUserID("alice");
    store.Open(f.path);
    qsizetype rows = 0;
    for (auto _ : state)
        rows = store.SearchMessages("-1", "bob", "alice", false, "topic 3").size();
    state.counters["rows"] = double(rows);
}

} // namespace

BENCHMARK(BM_StoreFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreKeywordSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManagerFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManagerKeywordSearch)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    return zambench::runWithApplication<QApplication>(argc, argv);
}
