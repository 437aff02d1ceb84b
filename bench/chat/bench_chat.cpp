// Chat between two real clients through the messaging fake on loopback (messages per second, round trip of a message
// and its acknowledgement), and loading and searching a friend list of 50,000 users.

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

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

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

    static bool waitUntil(const std::function<bool()> &done, int ms = 20000)
    {
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        return true;
    }

    bool ok() const { return a && b && boxAB; }
    int pending() { return a->ChatPart().Core.Messages.PendingCount(); }

    QTemporaryDir tmp;
    QString assets;
    std::shared_ptr<settings::FilePasswordStore> store;
    zamtest::FakeServer fake;
    std::unique_ptr<TZamtrelClient> a, b;
    TZamtrelPtoPBox *boxAB = nullptr;
    int received = 0;
};

void BM_MessageRoundTrip(benchmark::State &state)
{
    ChatPair pair;
    if (!pair.ok()) {
        state.SkipWithError("clients did not log in");
        return;
    }
    const QString text(int(state.range(0)), QChar('m'));
    for (auto _ : state) {
        // Sent, relayed, shown on the other side, acknowledged, and the acknowledgement back.
        pair.boxAB->SendChatMessage(false, "font", text);
        if (!ChatPair::waitUntil([&] { return pair.pending() == 0; })) {
            state.SkipWithError("no acknowledgement");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageRoundTrip)->Arg(16)->Arg(2000)->ArgNames({"chars"})->UseRealTime()->Unit(benchmark::kMicrosecond);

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
        if (!ChatPair::waitUntil([&] { return pair.received >= target && pair.pending() == 0; })) {
            state.SkipWithError("messages lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_MessagesPerSecond)->Arg(500)->ArgNames({"batch"})->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
