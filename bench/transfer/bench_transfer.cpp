// File transfers between two real clients logged in to the messaging fake on loopback:
// - one file of 256 MiB over a direct peer link beside a raw loopback TCP copy of the same bytes (file to file);
// - one file through a delay relay on the direct link at 1, 10 and 50 ms one way, beside the window bound of the
//   send loop (10 blocks of 4096 bytes in flight per round trip of 2 x the delay), with the block frames sent per
//   block.
// Goodput is counted from the first byte that reached the receiver to the last, so the link set-up before the stream
// (the peer-link offer, the 'C' frame) is not in it; the whole time from the answer on is reported beside it. The
// delay comes from a relay on threads of this process (bench/common/DelayRelay.h; the Python proxy of the tests is
// too slow for a window at 1 ms). On a busy machine every thread wake-up on the path still adds to the round trip:
// the round trip of the path is measured with a bare message and its answer, and the rate is also given against the
// bound at that round trip and beside a bare window of the same size through the same relay.

#include "../common/DelayRelay.h"
#include "../common/EventWait.h"
#include "../common/RawLoopback.h"
#include "FakeServer.h"
#include "ProxyProcess.h"

#include "base/Paths.h"
#include "client/core/SendFileRequestInfo.h"
#include "client/core/ZamtrelClient.h"
#include "client/settings/AutostartEntry.h"
#include "client/settings/ClientSettings.h"
#include "client/settings/SavedPasswordStore.h"
#include "client/transfer/FileTransferPart.h"
#include "client/transfer/PtoPFileTransmitter.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace zam;

namespace {

constexpr qint64 DirectBytes = 256LL * 1024 * 1024;
constexpr int Credits = 10;
constexpr int Block = 4096;

bool waitUntil(const std::function<bool()> &done, int ms, const std::function<void()> &sample = {})
{
    // A short tick: the samples time the stream's first byte.
    return zambench::waitInEventLoop(done, ms, sample, 2);
}

QString makeFile(const QString &path, qint64 size)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QRandomGenerator gen(size);
    QByteArray chunk(1 << 20, '\0');
    for (qint64 left = size; left > 0; left -= chunk.size()) {
        gen.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
    }
    return path;
}

// The path's own round trip at a delay: a block-sized message through a delay relay to a bare thread that answers
// each with an acknowledgement-sized one, median of 40. The relay's own time is part of every transfer through it.
double pathRoundTripMs(double delayMs)
{
    constexpr int Rounds = 40, Ask = Block + 17, Answer = 20;
    int port = 0;
    const int listener = zambench::loopbackListener(port);
    std::thread echo = zambench::answerEach(listener, Rounds, Ask, Answer);
    zambench::DelayRelay proxy(port, delayMs);
    const int fd = zambench::loopbackConnect(proxy.port(), true);
    std::vector<double> rtts;
    char buf[Ask] = {};
    for (int r = 0; r < Rounds; ++r) {
        QElapsedTimer t;
        t.start();
        ::send(fd, buf, Ask, MSG_NOSIGNAL);
        if (!zambench::recvAll(fd, buf, Answer))
            break;
        rtts.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    ::close(fd);
    echo.join();
    ::close(listener);
    std::sort(rtts.begin(), rtts.end());
    return rtts.empty() ? 0 : rtts[rtts.size() / 2];
}

// The plain baseline at a delay: the same window with nothing else, a bare thread that sends block-sized messages,
// at most 10 unanswered, through a delay relay to a bare thread that answers each with an acknowledgement-sized one.
// Returns bytes a second.
double bareWindowRate(double delayMs, qint64 bytes)
{
    constexpr int Frame = Block + 17, Ack = 20;
    const qint64 count = bytes / Block;
    int port = 0;
    const int listener = zambench::loopbackListener(port);
    std::thread acker = zambench::answerEach(listener, count, Frame, Ack);
    zambench::DelayRelay proxy(port, delayMs);
    const int fd = zambench::loopbackConnect(proxy.port(), true);
    qint64 acked = 0;
    std::mutex mutex;
    std::condition_variable credit;
    std::thread reader([&] {
        char buf[Ack * 64];
        qint64 bytesIn = 0;
        for (ssize_t n; bytesIn < count * Ack && (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
            bytesIn += n;
            {
                std::lock_guard lock(mutex);
                acked = bytesIn / Ack;
            }
            credit.notify_one();
        }
    });
    QElapsedTimer t;
    t.start();
    std::vector<char> frame(Frame);
    for (qint64 sent = 0; sent < count; ++sent) {
        std::unique_lock lock(mutex);
        credit.wait(lock, [&] { return sent - acked < Credits; });
        lock.unlock();
        ::send(fd, frame.data(), Frame, MSG_NOSIGNAL);
    }
    {
        std::unique_lock lock(mutex);
        credit.wait(lock, [&] { return acked >= count; });
    }
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    reader.join();
    ::close(fd);
    acker.join();
    ::close(listener);
    return double(count * Block) / seconds;
}

struct Side
{
    std::unique_ptr<TZamtrelClient> client;
    std::unique_ptr<TFileTransferPart> files;
    std::vector<std::shared_ptr<TSendFileRequestInfo>> offers;
    int listenPort = 0;
};

struct RunResult
{
    bool ok = false;
    bool direct = false;
    double streamSeconds = 0; // first byte at the receiver to the last
    qint64 streamBytes = 0;
    double wholeSeconds = 0; // from the answer to the last byte
    uint64_t sends = 0;
    uint64_t blocks = 0;
    // Frames of this run that went through the server instead of the direct link.
    int relayedBlocks = 0;
    int relayedAcks = 0;
};

// Alice and Bob logged in to the fake; with a delay, each one's listening port is reached through a delay relay.
class TransferPair
{
public:
    explicit TransferPair(double delayMs = -1)
    {
        for (const char *name : {"ClientConfig.XML", "ServerConfig.XML", "PersonalConfig.XML", "Soviks.XML"}) {
            QDir().mkpath(tmp.path() + "/assets/XML");
            QFile::copy(QStringLiteral(ZAM_SOURCE_DIR "/assets/XML/") + name, tmp.path() + "/assets/XML/" + name);
        }
        paths::setAssetRoot(tmp.path() + "/assets");
        paths::setDataRoot(tmp.path() + "/data");
        paths::setConfigRoot(tmp.path() + "/config");
        store = std::make_shared<settings::FilePasswordStore>(tmp.path() + "/config/SavedPassword.key");
        for (const char *n : {"alice", "bob"})
            fake.command({{"cmd", "add_user"}, {"login", n}, {"password", "pw"}});
        a.listenPort = ProxyProcess::freePort();
        b.listenPort = ProxyProcess::freePort();
        if (delayMs >= 0) {
            proxies.push_back(std::make_unique<zambench::DelayRelay>(a.listenPort, delayMs));
            proxies.push_back(std::make_unique<zambench::DelayRelay>(b.listenPort, delayMs));
            fake.command({{"cmd", "chat_config"},
                          {"port_map", QJsonObject{{QString::number(a.listenPort), proxies[0]->port()},
                                                   {QString::number(b.listenPort), proxies[1]->port()}}}});
        }
        ok = login(a, "alice") && login(b, "bob");
    }
    ~TransferPair()
    {
        for (Side *s : {&a, &b}) {
            s->files.reset();
            s->client.reset();
        }
    }

    bool login(Side &s, const QString &name)
    {
        auto set = std::make_unique<settings::TZamtrelClientSettings>();
        set->SetPasswordStore(store);
        set->SetAutostartEntry(
            std::make_unique<settings::AutostartEntry>("Zamtrel", "/opt/Zamtrel", tmp.path() + "/as"));
        set->LoadClientConfig();
        set->SetLoginServerAddress("127.0.0.1");
        set->SetLoginServerPort(fake.port());
        set->SetMainListenPort(s.listenPort);
        set->SetUsePort80(false);
        set->SetUsePort443(false);
        s.client = std::make_unique<TZamtrelClient>(std::move(set), false);
        s.files = std::make_unique<TFileTransferPart>(*s.client, s.client->Commands());
        bool listed = false;
        s.client->OnGettedFriendList = [&](QObject *) { listed = true; };
        s.client->OnGettedSendFileRequest = [&s](QObject *, std::shared_ptr<TSendFileRequestInfo> info) {
            s.offers.push_back(info);
        };
        s.client->Login(name, "pw", 1, {});
        const bool done = waitUntil([&] { return listed; }, 20000);
        s.client->OnGettedFriendList = nullptr;
        return done;
    }

    // Alice sends the file to Bob, who takes it into his inbox; the received copy is removed afterwards.
    RunResult send(const QString &path, qint64 size)
    {
        RunResult out;
        // Each run offers a file of its own name: one still known as sent would be refused.
        const QString name = QStringLiteral("run%1.bin").arg(++m_runs);
        const QString source = outbox.filePath(name);
        QFile::remove(source);
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(source).constData()) != 0)
            return out;
        const QJsonObject logBefore = fake.command({{"cmd", "transfer_log"}});
        bool sent = false, got = false, failed = false;
        TPtoPFileTransmitter *s = a.files->SendFile("bob", source, 0, false);
        s->OnCompleted = [&](TPtoPFileTransmitter *) { sent = true; };
        s->OnFailed = [&](TFastStreamTransmitter *, const QString &) { failed = true; };
        const size_t before = b.offers.size();
        s->SendRequest();
        if (!waitUntil([&] { return b.offers.size() > before; }, 60000))
            return out;
        TPtoPFileTransmitter *r = b.files->AcceptFile(*b.offers.back(), inbox.path(), false, resume.path(), false);
        r->OnCompleted = [&](TPtoPFileTransmitter *) { got = true; };
        r->OnFailed = [&](TFastStreamTransmitter *, const QString &) { failed = true; };
        QElapsedTimer whole, stream;
        qint64 firstBytes = -1;
        whole.start();
        r->Begin();
        const auto sample = [&] {
            if (firstBytes < 0 && !got && r->TransmitedBytes() > 0) {
                stream.start();
                firstBytes = r->TransmitedBytes();
            }
        };
        const bool done = waitUntil([&] { return got || failed; }, 600000, sample);
        out.wholeSeconds = double(whole.nsecsElapsed()) / 1e9;
        out.streamSeconds = stream.isValid() ? double(stream.nsecsElapsed()) / 1e9 : out.wholeSeconds;
        out.streamBytes = size - std::max<qint64>(firstBytes, 0);
        out.direct = r->DirectLink() && s->DirectLink();
        waitUntil([&] { return sent || failed; }, 60000);
        out.sends = s->BlockSends();
        out.blocks = uint64_t((size + Block - 1) / Block);
        out.ok = done && got && sent && !failed;
        const QJsonObject logAfter = fake.command({{"cmd", "transfer_log"}});
        out.relayedBlocks = logAfter.value("blocks").toInt() - logBefore.value("blocks").toInt();
        out.relayedAcks = logAfter.value("acks").toInt() - logBefore.value("acks").toInt();
        QFile::remove(inbox.filePath(name));
        QFile::remove(source);
        return out;
    }

    QTemporaryDir tmp;
    std::shared_ptr<settings::FilePasswordStore> store;
    zamtest::FakeServer fake;
    std::vector<std::unique_ptr<zambench::DelayRelay>> proxies;
    Side a, b;
    QTemporaryDir outbox, inbox, resume;
    bool ok = false;

private:
    int m_runs = 0;
};

QString bigFile()
{
    static QTemporaryDir dir;
    static const QString path = makeFile(dir.filePath("big.bin"), DirectBytes);
    return path;
}

void BM_DirectLinkTransfer(benchmark::State &state)
{
    const QString path = bigFile();
    TransferPair pair;
    if (!pair.ok) {
        state.SkipWithError("login failed");
        return;
    }
    RunResult last;
    double streamSeconds = 0;
    for (auto _ : state) {
        last = pair.send(path, DirectBytes);
        if (!last.ok || !last.direct)
            state.SkipWithError(last.ok ? "no direct link" : "transfer failed");
        state.SetIterationTime(last.wholeSeconds);
        streamSeconds += last.streamSeconds;
    }
    state.SetBytesProcessed(state.iterations() * DirectBytes);
    state.counters["stream_MBps"] = double(DirectBytes) * double(state.iterations()) / streamSeconds / 1e6;
    state.counters["sends_per_block"] = double(last.sends) / double(last.blocks);
    state.counters["relayed_frames"] = last.relayedBlocks + last.relayedAcks;
}
BENCHMARK(BM_DirectLinkTransfer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_RawLoopbackCopy(benchmark::State &state)
{
    const QString path = bigFile();
    QTemporaryDir dir;
    for (auto _ : state) {
        if (zambench::rawLoopbackCopy(path, dir.filePath("copy.bin")) != DirectBytes)
            state.SkipWithError("short copy");
    }
    state.SetBytesProcessed(state.iterations() * DirectBytes);
}
BENCHMARK(BM_RawLoopbackCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Arg: the one-way delay in ms. The file is sized for about six seconds at the window bound.
void BM_DelayedLinkTransfer(benchmark::State &state)
{
    const double delayMs = double(state.range(0));
    const double boundBps = double(Credits) * Block / (2 * delayMs / 1000.0);
    const qint64 size = qint64(boundBps * 6) / Block * Block + 123;
    QTemporaryDir dir;
    const QString path = makeFile(dir.filePath("delayed.bin"), size);
    TransferPair pair(delayMs);
    if (!pair.ok) {
        state.SkipWithError("login failed");
        return;
    }
    double streamSeconds = 0, streamBytes = 0;
    uint64_t sends = 0, blocks = 0;
    int relayed = 0;
    for (auto _ : state) {
        const RunResult r = pair.send(path, size);
        if (!r.ok || !r.direct)
            state.SkipWithError(r.ok ? "no direct link" : "transfer failed");
        state.SetIterationTime(r.wholeSeconds);
        streamSeconds += r.streamSeconds;
        streamBytes += double(r.streamBytes);
        sends += r.sends;
        blocks += r.blocks;
        relayed += r.relayedBlocks + r.relayedAcks;
    }
    const double goodput = streamBytes / streamSeconds;
    const double rttMs = pathRoundTripMs(delayMs);
    state.counters["path_rtt_ms"] = rttMs;
    state.counters["bare_window_MBps"] = bareWindowRate(delayMs, size) / 1e6;
    state.counters["of_bound_at_path_rtt"] = goodput / (double(Credits) * Block / (rttMs / 1000.0));
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["stream_MBps"] = goodput / 1e6;
    state.counters["bound_MBps"] = boundBps / 1e6;
    state.counters["of_bound"] = goodput / boundBps;
    state.counters["sends_per_block"] = double(sends) / double(blocks);
    state.counters["relayed_frames"] = relayed;
}
BENCHMARK(BM_DelayedLinkTransfer)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

} // namespace
