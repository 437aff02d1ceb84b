// Chat between two real clients through the messaging fake on loopback (messages per second, round trip of a message
// and its acknowledgement), and loading and searching a friend list of 50,000 users.

#include "../common/RawFakePeer.h"
#include "ChatTestHost.h"
#include "FakeServer.h"

#include "base/Gbk.h"
#include "base/Paths.h"
#include "client/core/PtoPBox.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/protocol/CommandCodes.h"
#include "client/settings/AutostartEntry.h"
#include "client/settings/ClientSettings.h"
#include "client/settings/SavedPasswordStore.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace zam;

namespace {

constexpr int FriendCount = 50000;
constexpr int FriendsPerFrame = 100;

QList<QByteArray> friendListFrames(int total)
{
    QList<QByteArray> frames;
    for (int first = 0; first < total; first += FriendsPerFrame) {
        const int count = std::min(FriendsPerFrame, total - first);
        QStringList lines;
        for (int i = first; i < first + count; ++i) {
            const QString name = i == 0 ? QStringLiteral("me") : QStringLiteral("staff%1").arg(i);
            lines << name << "1"
                  << "" << QStringLiteral("员工%1").arg(i) << "13900000000"
                  << "010-1234"
                  << "a@b.c"
                  << "45000.5"
                  << ""
                  << "255"
                  << ""
                  << "NONE"
                  << "NONE"
                  << "NONE"
                  << "0"
                  << "0"
                  << "B7";
        }
        MessageFrameWriter w(0);
        w.u16(uint16_t(total)).u16(uint16_t(first)).u16(uint16_t(count)).u8(first + count >= total ? 1 : 0);
        w.bytes(gbkEncode(lines.join('\n')));
        frames << w.frame().mid(3);
    }
    return frames;
}

// Heap bytes in use: the list's own size, whatever the allocator keeps from earlier rounds.
double heapMB()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

void BM_LoadFriendList(benchmark::State &state)
{
    const QList<QByteArray> frames = friendListFrames(int(state.range(0)));
    double grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<ChatTestHost>(QStringLiteral("me"));
        const double before = heapMB();
        state.ResumeTiming();
        for (const QByteArray &f : frames)
            host->feed(cmd::FriendList, f);
        state.PauseTiming();
        grown = heapMB() - before;
        if (host->core.Users.FriendList.Count() != state.range(0))
            state.SkipWithError("friend list incomplete");
        host.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["heap_MB"] = grown;
}
BENCHMARK(BM_LoadFriendList)->Arg(FriendCount)->Unit(benchmark::kMillisecond);

void BM_FindUserAmongFriends(benchmark::State &state)
{
    ChatTestHost host(QStringLiteral("me"));
    for (const QByteArray &f : friendListFrames(FriendCount))
        host.feed(cmd::FriendList, f);
    int i = 1;
    for (auto _ : state) {
        // A received name in another letter case, as the server may spell it.
        benchmark::DoNotOptimize(host.core.Users.FindUser(QStringLiteral("STAFF%1").arg(i), false));
        i = i % (FriendCount - 1) + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindUserAmongFriends);

// Two clients logged in to the fake.
struct ChatPair
{
    ChatPair()
    {
        tick.start(50);
        assets = tmp.path() + "/assets";
        for (const char *name : {"ClientConfig.XML", "ServerConfig.XML", "PersonalConfig.XML", "Soviks.XML"}) {
            QDir().mkpath(assets + "/XML");
            QFile::copy(QStringLiteral(ZAM_SOURCE_DIR "/assets/XML/") + name, assets + "/XML/" + name);
        }
        paths::setAssetRoot(assets);
        paths::setDataRoot(tmp.path() + "/data");
        paths::setConfigRoot(tmp.path() + "/config");
        store = std::make_shared<settings::FilePasswordStore>(tmp.path() + "/config/SavedPassword.key");
        for (const char *n : {"alice", "bob"})
            fake.command({{"cmd", "add_user"}, {"login", n}, {"password", "pw"}});
        a = login("alice");
        b = login("bob");
        if (a && b) {
            b->OnReceivedMessage = [this](QObject *, std::shared_ptr<TZamtrelMessage>) { ++received; };
            boxAB = a->ChatPart().Core.Users.FindUser("bob", false)->GetPtoPBox();
        }
    }
    ~ChatPair()
    {
        a.reset();
        b.reset();
    }

    std::unique_ptr<TZamtrelClient> login(const QString &name)
    {
        auto s = std::make_unique<settings::TZamtrelClientSettings>();
        s->SetPasswordStore(store);
        s->SetAutostartEntry(std::make_unique<settings::AutostartEntry>("Zamtrel", "/opt/Zamtrel", tmp.path() + "/as"));
        s->LoadClientConfig();
        s->SetLoginServerAddress("127.0.0.1");
        s->SetLoginServerPort(fake.port());
        s->SetMainListenPort(0);
        s->SetUsePort80(false);
        s->SetUsePort443(false);
        auto c = std::make_unique<TZamtrelClient>(std::move(s), false);
        bool listed = false;
        c->OnGettedFriendList = [&](QObject *) { listed = true; };
        c->Login(name, "pw", 1, {});
        if (!waitUntil([&] { return listed; }))
            return nullptr;
        c->OnGettedFriendList = nullptr;
        return c;
    }

    // Sleeps in the event loop until an event comes (a frame handed over by a receive thread), as the program's own
    // loop does, so the waiting costs the receive threads and the fake no processor time; the pair's timer wakes it
    // now and then to check the deadline (one timer for the whole run: the program sets up none per message).
    bool waitUntil(const std::function<bool()> &done, int ms = 20000)
    {
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    bool ok() const { return a && b && boxAB; }
    int pending() { return a->ChatPart().Core.Messages.PendingCount(); }

    QTimer tick;
    QTemporaryDir tmp;
    QString assets;
    std::shared_ptr<settings::FilePasswordStore> store;
    zamtest::FakeServer fake;
    std::unique_ptr<TZamtrelClient> a, b;
    TZamtrelPtoPBox *boxAB = nullptr;
    int received = 0;
};

// Two raw peers piped to each other through the fake: each frame is unscrambled by the fake and sent on to the other.
struct RawEcho
{
    explicit RawEcho(zamtest::FakeServer &fake)
        : a(fake.port())
        , b(fake.port())
    {
        ok = a.ok && b.ok && zambench::pipeThroughFake(fake, a, b) && zambench::pipeThroughFake(fake, b, a);
    }

    // The traffic of one chat round trip: a message frame of that many text bytes out, an acknowledgement back.
    bool roundTrip(const QByteArray &message, const QByteArray &ack)
    {
        return a.sendFrame(cmd::ChatMessage, message) && !b.readFrame().isEmpty() &&
               b.sendFrame(cmd::MessageAck, ack) && !a.readFrame().isEmpty();
    }

    zambench::RawFakePeer a, b;
    bool ok = false;
};

// A payload of the size the client's chat message of `chars` one-byte characters has (names, id, time, font, text,
// flag), and of its acknowledgement.
QByteArray chatSizedPayload(int chars)
{
    return QByteArray(1 + 3 + 1 + 5 + 4 + 8 + 1 + 4 + 2 + chars + 1, 'm');
}
QByteArray ackSizedPayload()
{
    return QByteArray(1 + 5 + 1 + 5 + 4, 'a');
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// The chat round trip of two real clients through the fake, beside the raw two-hop echo of the same traffic through
// the same fake; the chat's time is the measure, "ratio" is chat time / raw echo time.
void BM_MessageRoundTrip(benchmark::State &state)
{
    ChatPair pair;
    if (!pair.ok()) {
        state.SkipWithError("clients did not log in");
        return;
    }
    RawEcho echo(pair.fake);
    if (!echo.ok) {
        state.SkipWithError("raw peers not piped");
        return;
    }
    const QString text(int(state.range(0)), QChar('m'));
    const QByteArray message = chatSizedPayload(int(state.range(0)));
    const QByteArray ack = ackSizedPayload();
    double chat = 0;
    double raw = 0;
    std::vector<double> chatTimes, rawTimes;
    for (auto _ : state) {
        // Sent, relayed, shown on the other side, acknowledged, and the acknowledgement back.
        const auto t0 = std::chrono::steady_clock::now();
        pair.boxAB->SendChatMessage(false, "font", text);
        if (!pair.waitUntil([&] { return pair.pending() == 0; })) {
            state.SkipWithError("no acknowledgement");
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        if (!echo.roundTrip(message, ack)) {
            state.SkipWithError("raw echo broke");
            break;
        }
        const auto t2 = std::chrono::steady_clock::now();
        chat += seconds(t1 - t0);
        raw += seconds(t2 - t1);
        chatTimes.push_back(seconds(t1 - t0));
        rawTimes.push_back(seconds(t2 - t1));
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["raw_us"] = benchmark::Counter(raw * 1e6 / double(std::max<int64_t>(1, state.iterations())));
    state.counters["ratio"] = benchmark::Counter(raw > 0 ? chat / raw : 0);
    // The same ratio of the medians: on a busy machine a few scheduling stalls of either side can move the means.
    const double rawMedian = median(rawTimes);
    state.counters["ratio_p50"] = benchmark::Counter(rawMedian > 0 ? median(chatTimes) / rawMedian : 0);
    state.counters["chat_p50_us"] = benchmark::Counter(median(chatTimes) * 1e6);
    state.counters["raw_p50_us"] = benchmark::Counter(rawMedian * 1e6);
}
BENCHMARK(BM_MessageRoundTrip)->Arg(16)->Arg(2000)->ArgNames({"chars"})->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MessagesPerSecond(benchmark::State &state)
{
    ChatPair pair;
    if (!pair.ok()) {
        state.SkipWithError("clients did not log in");
        return;
    }
    const int batch = int(state.range(0));
    for (auto _ : state) {
        const int target = pair.received + batch;
        for (int i = 0; i < batch; ++i)
            pair.boxAB->SendChatMessage(false, "font", QStringLiteral("message %1").arg(i));
        if (!pair.waitUntil([&] { return pair.received >= target && pair.pending() == 0; })) {
            state.SkipWithError("messages lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_MessagesPerSecond)->Arg(500)->ArgNames({"batch"})->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
