// 1,000 group lines from one sender broadcast to 10 subscribed receivers through the real socket.io 0.9 service:
// our group client (TGroup, one per user, all in this process) beside the stock socket.io 0.9 client in node doing
// the same against the same service. Reported: the time from the first send to the last delivery (as the iteration
// time), deliveries per second, and the median and 99th-percentile latency of one delivery.

#include "GroupServer.h"

#include "client/group/Group.h"
#include "client/group/GroupRequests.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A round counts as complete at Receivers * Messages = 10 * 1,000 = 10,000 arrivals. The sender is
// an eleventh user on top of these, and the total leaves no room for its own lines coming back to
// it.
constexpr int Receivers = 10;
// Each line's number, 0 to 999, is also its message ID and its index into the table of send times.
constexpr int Messages = 1000;

// The main window as far as a receiving user needs it: subscribe on open, note each line's arrival.
class BenchForm : public IWebGroupMainForm
{
public:
    std::function<void()> subscribe;
    std::function<void(const QString &id)> received;

    void RequestWebGroupInfo(const QString &) override {}
    void UpdateWebGroupItem(const QString &) override {}
    void WebGroupQuitted(const QString &) override {}
    void WebGroupDisbanded(const QString &) override {}
    void WebGroupApplyReceived(const QString &, const QString &, const QString &) override {}
    void DownloadWebGroupFile(const QString &, const QString &, int) override {}
    void UploadWebGroupFile(const QString &, const QString &, const QString &, const TTempFileList &) override {}
    void ShowWebGroupMessage(const QString &, int64_t, const QDateTime &, const QString &, const QString &,
                             const QString &, const QString &MessageID) override
    {
        // The hook may be unset, and calling an empty std::function throws, hence the test.
        if (received)
            received(MessageID);
    }
    // The form, not the client, sends the subscribe request: the hook set by the benchmark passes
    // it back through the same TGroup.
    void SendWebGroupSubscribe() override
    {
        if (subscribe)
            subscribe();
    }
    void ZamtrelClientJoinTeamResponse(QObject *, const QString &, const QString &, const QString &, bool) override {}
    void SetGroupReconnectTimerEnabled(bool) override {}
    void ShowInformation(const QString &, const QString &) override {}
};

struct User
{
    // Declared before the group, which is built on this form, so that the form is destroyed after
    // it.
    BenchForm form;
    std::unique_ptr<TGroup> group;
};

// Both benchmarks share this one service, which starts on the first call and lives until the
// process exits. Group 1 is seeded once, and only if the service runs, so callers must check
// isRunning() before they connect.
zamtest::GroupServer &server()
{
    static zamtest::GroupServer s;
    static bool seeded = false;
    if (!seeded && s.isRunning()) {
        QJsonArray users{"sender"};
        for (int i = 0; i < Receivers; ++i)
            users.append(QStringLiteral("r%1").arg(i));
        s.seed({QJsonObject{{"id", "1"}, {"name", "ours"}, {"users", users}}});
        seeded = true;
    }
    return s;
}

// Waits for pred by running this thread's event loop, which the clients need to make progress. The
// condition is tested only between batches of events, so several deliveries may be handled before
// it is looked at again.
bool runUntil(const std::function<bool()> &pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Asked once more, so a condition met by the last batch counts even if the time ran out
    // meanwhile.
    return pred();
}

// Sorts the caller's latencies in place, as the quantiles are read by position.
void report(benchmark::State &state, std::vector<double> &latenciesMs)
{
    std::sort(latenciesMs.begin(), latenciesMs.end());
    // The index is p times the size, cut to a whole number and held at the last element. With 3
    // rounds of 10,000 deliveries, p50 reads index 15,000 and p99 index 29,700.
    auto q = [&](double p) {
        return latenciesMs.empty() ? 0.0
                                   : latenciesMs[std::min(latenciesMs.size() - 1, size_t(p * latenciesMs.size()))];
    };
    state.counters["deliveries_per_s"] =
        benchmark::Counter(double(state.iterations()) * Receivers * Messages, benchmark::Counter::kIsRate);
    state.counters["p50_ms"] = q(0.5);
    state.counters["p99_ms"] = q(0.99);
}

// Connects the sender and all receivers, waits for their subscriptions, runs one warm-up round and
// then times whole rounds. Everything runs on this thread, so a callback fires only while events
// are processed, and the plain counters need no lock.
void BM_GroupBroadcast_TGroup(benchmark::State &state)
{
    if (!server().isRunning()) {
        static const std::string reason = zamtest::GroupServer::missingReason().toStdString();
        state.SkipWithError(reason.empty() ? "group service did not start" : reason.c_str());
        return;
    }
    std::vector<std::unique_ptr<User>> users;
    std::vector<qint64> sentNs(Messages);
    std::vector<double> latencies;
    QElapsedTimer clock;
    clock.start();
    int delivered = 0;
    int subscribed = 0;
    for (int i = 0; i <= Receivers; ++i) {
        auto u = std::make_unique<User>();
        // User 0 is the sender; users 1 to 10 become r0 to r9, the logins seeded in server().
        const QString login = i == 0 ? QStringLiteral("sender") : QStringLiteral("r%1").arg(i - 1);
        u->group = std::make_unique<TGroup>(u->form);
        u->group->Host = QStringLiteral("127.0.0.1");
        u->group->Port = server().port();
        u->group->LoginName = login;
        // The hook keeps the plain pointer because u is emptied when it moves into the vector,
        // while the group stays at its address.
        TGroup *g = u->group.get();
        u->form.subscribe = [g, login, &subscribed] {
            g->SendText(zam::group::requests::subscribe(login));
            // This counts requests sent, not answers received, so the wait below also looks at a
            // team list.
            ++subscribed;
        };
        u->form.received = [&](const QString &id) {
            // The message ID is the line's number as text, which leads back to its send time. An
            // ID out of range is still counted as delivered but gives no latency.
            const int n = id.toInt();
            if (n >= 0 && n < Messages)
                latencies.push_back((clock.nsecsElapsed() - sentNs[n]) / 1e6);
            ++delivered;
        };
        // Both hooks are set before connecting, so no callback can find them empty.
        u->group->Connect();
        users.push_back(std::move(u));
    }
    // First all 11 subscribe requests must be out, then the user connected last must have its one
    // team. A receiver that still missed lines would make the warm-up round fall short of its
    // total.
    if (!runUntil([&] { return subscribed == Receivers + 1; }, 20000) ||
        !runUntil([&] { return users.back()->group->GetTeamList().Count() == 1; }, 20000)) {
        state.SkipWithError("group clients did not subscribe");
        return;
    }
    const QStringList style{QStringLiteral("宋体"), QStringLiteral("10"), QStringLiteral("$000000"), QString()};
    // One round: every line sent, then every delivery awaited; the time from the first send to the last arrival.
    auto round = [&]() -> double {
        delivered = 0;
        const qint64 start = clock.nsecsElapsed();
        for (int n = 0; n < Messages; ++n) {
            // Stamped before the request is built, so building it is part of the latency. The loop
            // does not process events itself, so a line's latency also holds the time spent
            // issuing the lines after it.
            sentNs[n] = clock.nsecsElapsed();
            users[0]->group->SendText(zam::group::requests::say(QStringLiteral("1"), QString::number(n), style,
                                                                QStringLiteral("m%1").arg(n)));
        }
        // A round that is incomplete after 60 seconds returns -1, which no real duration can be.
        if (!runUntil([&] { return delivered == Receivers * Messages; }, 60000))
            return -1;
        return (clock.nsecsElapsed() - start) / 1e9;
    };
    // An untimed round first, so the service's JIT is warm for both sides alike.
    const bool warm = round() > 0;
    // Drops the warm-up latencies, so the quantiles cover the timed rounds alone.
    latencies.clear();
    for (auto _ : state) {
        // After a failed warm-up no further round is tried; delivered still holds its count for
        // the error text.
        const double seconds = warm ? round() : -1;
        if (seconds < 0) {
            static std::string error;
            error = QStringLiteral("%1 of %2 lines arrived").arg(delivered).arg(Receivers * Messages).toStdString();
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
    report(state, latencies);
}
BENCHMARK(BM_GroupBroadcast_TGroup)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Each iteration runs a new node process that plays all the users and prints one JSON result.
void BM_GroupBroadcast_BareSocketIo(benchmark::State &state)
{
    if (!server().isRunning()) {
        static const std::string reason = zamtest::GroupServer::missingReason().toStdString();
        state.SkipWithError(reason.empty() ? "group service did not start" : reason.c_str());
        return;
    }
    // The baseline's users join group 2 under their own logins, so the two sets never see each other's lines.
    QJsonArray bare{"bsender"};
    for (int i = 0; i < Receivers; ++i)
        bare.append(QStringLiteral("b%1").arg(i));
    server().seed({QJsonObject{{"id", "2"}, {"name", "bare"}, {"users", bare}}});
    double p50 = 0, p99 = 0;
    for (auto _ : state) {
        QProcess node;
        node.start(QStandardPaths::findExecutable(QStringLiteral("node")),
                   {QStringLiteral(ZAM_BENCH_GROUP_DIR "/bare_clients.js"), QStringLiteral("--port"),
                    QString::number(server().port()), QStringLiteral("--group"), QStringLiteral("2"),
                    QStringLiteral("--clients"), QString::number(Receivers), QStringLiteral("--messages"),
                    QString::number(Messages), QStringLiteral("--prefix"), QStringLiteral("b")});
        // This is also false if node could not be started, so that case ends here too.
        if (!node.waitForFinished(120000)) {
            node.kill();
            state.SkipWithError("node baseline did not finish");
            return;
        }
        const QByteArray out = node.readAllStandardOutput();
        const QJsonObject r = QJsonDocument::fromJson(out).object();
        // Output that is not valid JSON parses to an empty object, whose count reads as 0 and
        // fails this check.
        if (r.value(QStringLiteral("delivered")).toInt() != Receivers * Messages) {
            static std::string error;
            error = ("node baseline failed: " + out.trimmed() + " " + node.readAllStandardError()).toStdString();
            state.SkipWithError(error.c_str());
            return;
        }
        // The time is the script's own figure, not the life of the process.
        state.SetIterationTime(r.value(QStringLiteral("seconds")).toDouble());
        p50 += r.value(QStringLiteral("p50")).toDouble();
        p99 += r.value(QStringLiteral("p99")).toDouble();
    }
    // The script reports its quantiles per run; these are their means over the runs.
    state.counters["deliveries_per_s"] =
        benchmark::Counter(double(state.iterations()) * Receivers * Messages, benchmark::Counter::kIsRate);
    state.counters["p50_ms"] = p50 / double(state.iterations());
    state.counters["p99_ms"] = p99 / double(state.iterations());
}
BENCHMARK(BM_GroupBroadcast_BareSocketIo)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
