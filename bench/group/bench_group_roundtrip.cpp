// A team line's round trip through the real socket.io 0.9 group service: user A says a line to a team of two, user B
// answers it as soon as it arrives, A's clock stops when the answer arrives. Ours: two group clients (TGroup) with the
// program's sender (TWebGroupSender), as the program wires them. Beside it the two plain ways a person would write
// the pair: the stock socket.io 0.9 client in node (bare_pair.js), and two bare QWebSockets speaking the socket.io 0.9
// frames by hand in this process. Samples of each run interleaved (the order turning each round), one after the
// other on the same service; reported are the medians over the samples of each sample's median round trip, and our
// time over each baseline's and over the faster one's ("ratio").

#include "GroupServer.h"

#include "client/group/Group.h"
#include "client/group/GroupRequests.h"
#include "client/group/GroupSender.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int RoundTrips = 200; // per sample
constexpr int Samples = 7;      // per way, interleaved

// Our pair and the bare sockets send this same style, so their lines carry equal content.
const QStringList &lineStyle()
{
    static const QStringList style{QStringLiteral("宋体"), QStringLiteral("10"), QStringLiteral("$000000"), QString()};
    return style;
}

// Runs the event loop until pred holds or the time is up. Both users of an in-process pair live on
// this thread, so B's answer is also sent from inside A's wait.
bool spinUntil(const std::function<bool()> &pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return pred();
}

// Takes a copy, so the caller's order is kept. For an even count it gives the upper of the two
// middle values: 200 round trips give index 100, 7 samples give index 3.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ---- ours: the group client and the program's sender

class PairForm : public IWebGroupMainForm
{
public:
    std::function<void()> subscribe;
    std::function<void(const QString &group, const QString &text)> line;

    void RequestWebGroupInfo(const QString &) override {}
    void UpdateWebGroupItem(const QString &) override {}
    void WebGroupQuitted(const QString &) override {}
    void WebGroupDisbanded(const QString &) override {}
    void WebGroupApplyReceived(const QString &, const QString &, const QString &) override {}
    void DownloadWebGroupFile(const QString &, const QString &, int) override {}
    void UploadWebGroupFile(const QString &, const QString &, const QString &, const TTempFileList &) override {}
    void ShowWebGroupMessage(const QString &GroupID, int64_t, const QDateTime &, const QString &, const QString &Text,
                             const QString &, const QString &) override
    {
        if (line)
            line(GroupID, Text);
    }
    void SendWebGroupSubscribe() override
    {
        if (subscribe)
            subscribe();
    }
    void ZamtrelClientJoinTeamResponse(QObject *, const QString &, const QString &, const QString &, bool) override {}
    void SetGroupReconnectTimerEnabled(bool) override {}
    void ShowInformation(const QString &, const QString &) override {}
};

// One user wired as form, client and sender. Its callbacks hold this, so the object must stay
// where it was built.
struct OurUser
{
    // The sender is constructed before the body creates the group, so it gets a function that
    // looks the group up at each call instead of a pointer that would still be null.
    OurUser(const QString &login, int port)
        : sender([this] { return group.get(); })
    {
        group = std::make_unique<TGroup>(form);
        group->Host = QStringLiteral("127.0.0.1");
        group->Port = port;
        group->LoginName = login;
        // Set before Connect(), so the request to subscribe finds its hook.
        form.subscribe = [this] { sender.SendWebGroupSubscribe(); };
        group->Connect();
    }
    PairForm form;
    std::unique_ptr<TGroup> group;
    TWebGroupSender sender;
};

struct OurPair
{
    OurPair(int port, const QString &groupId)
        : a(QStringLiteral("oa"), port)
        , b(QStringLiteral("ob"), port)
        , groupId(groupId)
    {
        // B answers every line it is shown, so only A's lines may reach it: an echo of its own
        // answer would be answered again without end.
        b.form.line = [this](const QString &group, const QString &text) {
            b.sender.SendWebGroupSay(group, QStringLiteral("re ") + text, lineStyle());
        };
        // A only counts arrivals and does not look at the text; run() keeps one line in flight, so
        // the next arrival is its answer.
        a.form.line = [this](const QString &, const QString &) { ++answers; };
    }
    // Each login is seeded in exactly one team, so a count of 1 on both sides shows that the
    // service has answered both subscriptions.
    bool ready()
    {
        return spinUntil([&] { return a.group->GetTeamList().Count() == 1 && b.group->GetTeamList().Count() == 1; },
                        20000);
    }
    // Sends a line, waits for its answer and only then sends the next, giving n times in
    // microseconds. If one answer takes over 10 seconds the whole sample is dropped, and the
    // caller notices the wrong size.
    std::vector<double> run(int n)
    {
        std::vector<double> us;
        QElapsedTimer t;
        for (int i = 0; i < n; ++i) {
            // The counter is never reset between samples, so each trip waits for it to pass the
            // value it had before the send.
            const int before = answers;
            t.start();
            a.sender.SendWebGroupSay(groupId, QStringLiteral("line %1").arg(i), lineStyle());
            if (!spinUntil([&] { return answers > before; }, 10000))
                return {};
            us.push_back(t.nsecsElapsed() / 1e3);
        }
        return us;
    }
    OurUser a, b;
    QString groupId;
    int answers = 0;
};

// ---- plain in this process: a bare QWebSocket per user, the socket.io 0.9 frames by hand

class RawClient : public QObject
{
public:
    // Connects in two steps, as socket.io 0.9 asks: an HTTP request fetches a session ID, then the
    // websocket is opened with that ID in its path. The subscribe request goes out once the socket
    // is connected.
    RawClient(const QString &login, int port)
        : m_login(login)
    {
        QNetworkReply *r =
            m_http.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/socket.io/1/").arg(port))));
        connect(r, &QNetworkReply::finished, this, [this, r, port] {
            r->deleteLater();
            // The handshake reply is a colon-separated list with the session ID first:
            // "abc:60:60:websocket" gives "abc".
            const QByteArray sid = r->readAll().split(':').value(0);
            connect(&m_ws, &QWebSocket::connected, this, [this] {
                emitEvent("group.subscribe", QJsonObject{{"id", m_login}});
            });
            // Connected before open(), so no early frame is lost.
            connect(&m_ws, &QWebSocket::textMessageReceived, this, &RawClient::frame);
            m_ws.open(
                QUrl(QStringLiteral("ws://127.0.0.1:%1/socket.io/1/websocket/").arg(port) + QString::fromLatin1(sid)));
        });
    }
    // Sends one socket.io event frame, type 5 with empty ID and endpoint fields. Subscribing as qa
    // sends 5:::{"args":[{"id":"qa"}],"name":"group.subscribe"}.
    void emitEvent(const char *name, const QJsonObject &args)
    {
        const QJsonObject e{{"name", QLatin1String(name)}, {"args", QJsonArray{args}}};
        m_ws.sendTextMessage(QStringLiteral("5:::") +
                             QString::fromUtf8(QJsonDocument(e).toJson(QJsonDocument::Compact)));
    }
    void say(const QString &group, const QString &text)
    {
        emitEvent("group.say", QJsonObject{{"id", QString()},
                                           {"groupid", group},
                                           {"style", QJsonArray::fromStringList(lineStyle())},
                                           {"msg", text},
                                           {"imgs", QJsonArray()}});
    }
    bool subscribed = false;
    std::function<void(const QJsonObject &)> onLine;

private:
    // Sorts incoming frames by their type prefix: heartbeats are answered, events are parsed and
    // anything else is dropped.
    void frame(const QString &text)
    {
        // The heartbeat must be returned, or the service would take the client for dead and close
        // the connection.
        if (text.startsWith(QLatin1String("2::"))) {
            m_ws.sendTextMessage(QStringLiteral("2::"));
            return;
        }
        if (!text.startsWith(QLatin1String("5:::")))
            return;
        // Skips the four characters of "5:::", leaving the JSON.
        const QJsonObject e = QJsonDocument::fromJson(QStringView(text).mid(4).toUtf8()).object();
        const QString name = e.value(QLatin1String("name")).toString();
        // Set by the service's response, not by sending the request, so ready() waits for a real
        // confirmation.
        if (name == QLatin1String("group.subscribe.response"))
            subscribed = true;
        else if (name == QLatin1String("group.say.broadcast") && onLine)
            onLine(e.value(QLatin1String("args")).toArray().at(0).toObject());
    }

    QString m_login;
    QNetworkAccessManager m_http;
    QWebSocket m_ws;
};

// Plays the same exchange as OurPair over bare sockets.
struct RawPair
{
    RawPair(int port, const QString &groupId)
        : a(QStringLiteral("qa"), port)
        , b(QStringLiteral("qb"), port)
        , groupId(groupId)
    {
        // The answer goes to the group named in the incoming line, so B needs no group of its own.
        b.onLine = [this](const QJsonObject &m) {
            b.say(m.value(QLatin1String("groupid")).toString(),
                  QStringLiteral("re ") + m.value(QLatin1String("msg")).toString());
        };
        a.onLine = [this](const QJsonObject &) { ++answers; };
    }
    bool ready()
    {
        return spinUntil([&] { return a.subscribed && b.subscribed; }, 20000);
    }
    // The same steps and time limits as OurPair::run, so the two results differ by the client code
    // alone. Keep them in step when changing either.
    std::vector<double> run(int n)
    {
        std::vector<double> us;
        QElapsedTimer t;
        for (int i = 0; i < n; ++i) {
            const int before = answers;
            t.start();
            a.say(groupId, QStringLiteral("line %1").arg(i));
            if (!spinUntil([&] { return answers > before; }, 10000))
                return {};
            us.push_back(t.nsecsElapsed() / 1e3);
        }
        return us;
    }
    RawClient a, b;
    QString groupId;
    int answers = 0;
};

// ---- plain in node: the stock socket.io 0.9 client

struct NodePair
{
    // Starts the script that plays both users. From then on the two sides talk in lines: commands
    // go to its input and JSON objects come back.
    NodePair(int port, const QString &groupId)
    {
        node.start(QStandardPaths::findExecutable(QStringLiteral("node")),
                   {QStringLiteral(ZAM_BENCH_GROUP_DIR "/bare_pair.js"), QStringLiteral("--port"),
                    QString::number(port), QStringLiteral("--group"), groupId, QStringLiteral("--a"),
                    QStringLiteral("na"), QStringLiteral("--b"), QStringLiteral("nb")});
    }
    // Asks the script to leave and kills it if it is still there after 5 seconds, so no node
    // process outlives the benchmark.
    ~NodePair()
    {
        node.write("quit\n");
        if (!node.waitForFinished(5000))
            node.kill();
    }
    // Reads one JSON line from the script. Any process state other than Running ends the wait,
    // Starting included, so the event loop must have seen the process start before this is called.
    // With no line to read the result is an empty object, which callers take as failure.
    QJsonObject answer(int timeoutMs)
    {
        if (!spinUntil([&] { return node.canReadLine() || node.state() != QProcess::Running; }, timeoutMs))
            return {};
        return QJsonDocument::fromJson(node.readLine()).object();
    }
    bool ready() { return answer(20000).value(QLatin1String("ready")).toBool(); }
    // The script runs the whole sample and returns its own times, so the pipe between the
    // processes is not measured. The 60 seconds cover all n trips together, and a failure gives an
    // empty vector.
    std::vector<double> run(int n)
    {
        node.write(QByteArray("run ") + QByteArray::number(n) + '\n');
        std::vector<double> us;
        for (const QJsonValue &v : answer(60000).value(QLatin1String("us")).toArray())
            us.push_back(v.toDouble());
        return us;
    }
    QProcess node;
};

// Brings up the three pairs on one service, warms each, takes the samples in turn and reports the
// medians and their ratios.
void BM_TeamLineRoundTrip(benchmark::State &state)
{
    // Declared before the pairs, so the service is still there when their destructors run.
    zamtest::GroupServer server;
    if (!server.isRunning()) {
        static const std::string reason = zamtest::GroupServer::missingReason().toStdString();
        state.SkipWithError(reason.empty() ? "group service did not start" : reason.c_str());
        return;
    }
    // Each pair has a team of its own, so no pair sees another's lines.
    server.seed({QJsonObject{{"id", "10"}, {"name", "ours"}, {"users", QJsonArray{"oa", "ob"}}},
                 QJsonObject{{"id", "11"}, {"name", "node"}, {"users", QJsonArray{"na", "nb"}}},
                 QJsonObject{{"id", "12"}, {"name", "raw"}, {"users", QJsonArray{"qa", "qb"}}}});
    OurPair ours(server.port(), QStringLiteral("10"));
    NodePair node(server.port(), QStringLiteral("11"));
    RawPair raw(server.port(), QStringLiteral("12"));
    // The checks run in this order, and the wait for our pair turns the event loop that the node
    // process and the raw sockets also need to get started.
    if (!ours.ready() || !node.ready() || !raw.ready()) {
        state.SkipWithError("a pair did not subscribe");
        return;
    }
    using Run = std::function<std::vector<double>(int)>;
    // The index here, 0 ours, 1 node, 2 raw, is the same in names, medians and m.
    const Run ways[] = {[&](int n) { return ours.run(n); }, [&](int n) { return node.run(n); },
                        [&](int n) { return raw.run(n); }};
    const char *names[] = {"ours", "node socket.io-client", "bare QWebSocket"};
    // One untimed sample each first, so the service's and node's JIT are warm for every way alike.
    for (const Run &way : ways)
        if (way(RoundTrips).size() != RoundTrips) {
            state.SkipWithError("a round trip did not come back");
            return;
        }
    std::vector<double> medians[3];
    for (auto _ : state) {
        for (int round = 0; round < Samples; ++round) {
            for (int k = 0; k < 3; ++k) {
                // Turns the order by one each round: 0 1 2, then 1 2 0, then 2 0 1. Thus no way
                // always runs first or always follows the same idle time.
                const int way = (round + k) % 3;
                const std::vector<double> us = ways[way](RoundTrips);
                if (us.size() != RoundTrips) {
                    state.SkipWithError("a round trip did not come back");
                    return;
                }
                // Only the sample's median is kept, so each way ends with 7 values.
                medians[way].push_back(median(us));
            }
        }
    }
    // Taking the median again keeps a single disturbed sample from moving the result.
    const double m[3] = {median(medians[0]), median(medians[1]), median(medians[2])};
    // Microseconds to the seconds that the library expects: 250 becomes 0.00025. It is set once,
    // after the loop, which fits the single iteration registered below; more iterations would
    // divide it.
    state.SetIterationTime(m[0] * 1e-6);
    state.counters["ours_us"] = m[0];
    state.counters["node_us"] = m[1];
    state.counters["raw_us"] = m[2];
    state.counters["ratio_node"] = m[0] / m[1];
    state.counters["ratio_raw"] = m[0] / m[2];
    // Measured against the faster baseline: 300 for ours beside 250 and 200 gives 300 / 200 = 1.5.
    state.counters["ratio"] = m[0] / std::min(m[1], m[2]);
    for (int k = 0; k < 3; ++k) {
        std::printf("  %-22s median round trip %7.1f us  (sample medians:", names[k], m[k]);
        for (double v : medians[k])
            std::printf(" %.0f", v);
        std::printf(")\n");
    }
    std::printf("  ratio ours / best plain %.2f (goal <= 1.5)\n", m[0] / std::min(m[1], m[2]));
}
// One iteration is enough because its body already takes all the samples.
BENCHMARK(BM_TeamLineRoundTrip)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

} // namespace
