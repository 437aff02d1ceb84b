// The history store on a file of 1,000,000 messages, each measure beside a plain SQLite statement that fetches or
// writes the same rows without the store (no cipher, no result objects); "ratio" is store time / plain time.
//
// The file is built once per run in one transaction. ZAM_BENCH_HISTORY_MESSAGES sets another size.

#include "base/Digests.h"
#include "base/HexCipher.h"
#include "client/history/ZamtrelDBHistory.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int kConversationSize = 10000; // alice and bob
constexpr int kTeamShare = 5;            // one message in 5 goes to team 42
const char *const kColumns = "ID, TeamID, Sender, Receiver, SendDateTime, Font, Message, IsPrivateMessage, IsRead";
// The conversation's IDs as a person would fetch them: each direction is one exact range of the conversation index.
const std::string kConversationIds =
    "SELECT ID FROM Messages WHERE Sender = 'alice' AND Receiver = 'bob' AND TeamID IN ('-5', '-1') UNION ALL "
    "SELECT ID FROM Messages WHERE Sender = 'bob' AND Receiver = 'alice' AND TeamID IN ('-5', '-1')";

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    zam::TZamtrelDBHistory store;
    std::unique_ptr<SQLite::Database> plain;
    int total = 0;
    int teamRows = 0;
    QDateTime start = QDateTime(QDate(2020, 1, 1), QTime(8, 0), Qt::UTC);

    Fixture()
    {
        total = qEnvironmentVariableIntValue("ZAM_BENCH_HISTORY_MESSAGES");
        if (total <= 0)
            total = 1000000;
        path = dir.filePath("MessageHistory.DAT");
        store.SetUserID("alice");
        store.Open(path);
        const auto t0 = std::chrono::steady_clock::now();
        // The conversation is spread evenly over the file, as a long-running chat would be.
        const int every = std::max(1, total / kConversationSize);
        int conversation = 0;
        store.RunInTransaction([&] {
            for (int i = 0; i < total; ++i) {
                const QDateTime when = start.addSecs(i);
                const QString body = QString("message %1 topic %2").arg(i).arg(i % 7);
                if (i % every == 0 && conversation < kConversationSize) {
                    const bool mine = ++conversation % 2;
                    store.AddMessage("-1", mine ? "alice" : "bob", mine ? "bob" : "alice", when, "\"Arial\",9", body,
                                     false);
                } else if (i % kTeamShare == 0) {
                    ++teamRows;
                    store.AddMessage("42", QString("user%1").arg(i % 300), "42", when, "\"Arial\",9", body, false);
                } else {
                    const QString peer = QString("user%1").arg(i % 500);
                    store.AddMessage(i % 3 ? "-1" : QString::number(i % 40 + 100), peer, "alice", when, "", body,
                                     false);
                }
            }
        });
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::fprintf(stderr, "built %d messages (%d in the conversation, %d in team 42) in %.1f s\n", total,
                     conversation, teamRows, secs);
        plain = std::make_unique<SQLite::Database>(QFile::encodeName(path).toStdString(), SQLite::OPEN_READWRITE);
        plain->exec("PRAGMA synchronous = FULL");
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Runs the store's call and the plain statement once each per iteration; the store's time is the measure.
template <typename Store, typename Plain> void compare(benchmark::State &state, Store &&storeCall, Plain &&plainCall)
{
    double storeTotal = 0;
    double plainTotal = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        storeCall();
        auto t1 = std::chrono::steady_clock::now();
        plainCall();
        auto t2 = std::chrono::steady_clock::now();
        storeTotal += seconds(t1 - t0);
        plainTotal += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.counters["plain_us"] = benchmark::Counter(plainTotal * 1e6 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(plainTotal > 0 ? storeTotal / plainTotal : 0);
}

int readAll(SQLite::Statement &q)
{
    int rows = 0;
    while (q.executeStep()) {
        for (int c = 0; c < q.getColumnCount(); ++c)
            benchmark::DoNotOptimize(q.getColumn(c).getText());
        ++rows;
    }
    return rows;
}

enum Which { First, Middle, Last };

// A page of 20 rows of team 42 or of the alice-bob conversation with its counts; the plain form is a COUNT and the
// usual LIMIT/OFFSET statement.
void pageBench(benchmark::State &state, bool team, Which which)
{
    Fixture &f = fixture();
    const int pageSize = 20;
    const auto probe = team ? f.store.SearchMessagePage("42", "", "", {}, 0, 1, pageSize)
                            : f.store.SearchMessagePage("-1", "alice", "bob", {}, 0, 1, pageSize);
    const int pages = probe.PageCount;
    const int page = which == First ? 1 : which == Middle ? pages / 2 + 1 : pages;
    SQLite::Statement count(*f.plain, team ? "SELECT COUNT(*) FROM Messages WHERE TeamID = '42'"
                                           : "SELECT COUNT(*) FROM (" + kConversationIds + ")");
    // A team's rows come in ID order from the team index as they are; a conversation's IDs are taken from the
    // conversation index (each direction one range), sorted, and only the page's rows are read.
    SQLite::Statement plain(*f.plain, team ? std::string("SELECT ") + kColumns +
                                                 " FROM Messages WHERE TeamID = '42' ORDER BY ID LIMIT ? OFFSET ?"
                                           : std::string("SELECT ") + kColumns + " FROM Messages WHERE ID IN (SELECT ID FROM (" +
                                                 kConversationIds + ") ORDER BY ID LIMIT ? OFFSET ?) ORDER BY ID");
    compare(
        state,
        [&] {
            const auto r = team ? f.store.SearchMessagePage("42", "", "", {}, 0, page, pageSize)
                                : f.store.SearchMessagePage("-1", "alice", "bob", {}, 0, page, pageSize);
            benchmark::DoNotOptimize(r.Items.size());
        },
        [&] {
            count.reset();
            count.executeStep();
            benchmark::DoNotOptimize(count.getColumn(0).getInt64());
            plain.reset();
            plain.bind(1, pageSize);
            plain.bind(2, int64_t(page - 1) * pageSize);
            benchmark::DoNotOptimize(readAll(plain));
        });
    state.counters["pages"] = pages;
}

void BM_TeamPage(benchmark::State &state)
{
    pageBench(state, true, Which(state.range(0)));
}
void BM_ConversationPage(benchmark::State &state)
{
    pageBench(state, false, Which(state.range(0)));
}

// A keyword over the 10,000-message conversation: the store deciphers every row; the plain statement reads the same
// rows (it cannot look into enciphered text), taking their IDs from the conversation index first. (Written as a
// filter with ORDER BY ID, SQLite walks one side's index over every chat row and sorts: several times slower.)
// The argument is the number of stripes the store reads at once (0: its default, as many as the processors up to 4).
void BM_ConversationKeywordSearch(benchmark::State &state)
{
    Fixture &f = fixture();
    const int parts = int(state.range(0));
    f.store.SetSearchParts(parts > 0 ? parts : std::clamp(QThread::idealThreadCount(), 1, 4), 2000);
    SQLite::Statement plain(*f.plain, std::string("SELECT ") + kColumns + " FROM Messages WHERE ID IN (" +
                                          kConversationIds + ") ORDER BY ID");
    int found = 0;
    compare(
        state, [&] { found = int(f.store.SearchMessages("-1", "alice", "bob", false, "topic 3").size()); },
        [&] {
            plain.reset();
            benchmark::DoNotOptimize(readAll(plain));
        });
    state.counters["found"] = found;
}

// One message at a time, each committed and synced as the client stores it; the plain form inserts an
// already-enciphered row with the same statement.
void BM_AddMessage(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString body = "a new message that just arrived";
    const std::string cipher = zam::EncryptStrHex(body, zam::StringToMD5Hex(QString("alice")).left(8)).toStdString();
    SQLite::Statement plain(*f.plain, "INSERT INTO Messages (TeamID, Sender, Receiver, SendDateTime, Font, Message, "
                                      "IsPrivateMessage, IsRead) VALUES ('-1', 'bob', 'alice', ?, '', ?, 0, 1)");
    const QDateTime when = QDateTime::currentDateTime();
    compare(
        state, [&] { f.store.AddMessage("-1", "bob", "alice", when, "", body, false); },
        [&] {
            plain.reset();
            plain.bind(1, int64_t(when.toMSecsSinceEpoch()));
            plain.bind(2, cipher);
            plain.exec();
        });
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_TeamPage)->UseManualTime()->Unit(benchmark::kMillisecond)->DenseRange(First, Last);
BENCHMARK(BM_ConversationPage)->UseManualTime()->Unit(benchmark::kMillisecond)->DenseRange(First, Last);
BENCHMARK(BM_ConversationKeywordSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(1)->Arg(0);
BENCHMARK(BM_AddMessage)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

BENCHMARK_MAIN();
