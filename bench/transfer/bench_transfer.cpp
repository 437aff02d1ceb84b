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
#include "../common/RawLoopback.h"
#include "TransferBench.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace zambench::transfer;

namespace {

constexpr qint64 DirectBytes = 256LL * 1024 * 1024;
constexpr int Credits = 10;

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

QString bigFile()
{
    static QTemporaryDir dir;
    static const QString path = makeFile(dir.filePath("big.bin"), DirectBytes, quint32(DirectBytes));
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
    FileRun last;
    double streamSeconds = 0;
    for (auto _ : state) {
        last = pair.sendFile(path, DirectBytes);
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
    const QString path = makeFile(dir.filePath("delayed.bin"), size, quint32(size));
    TransferPair pair({.delayMs = delayMs});
    if (!pair.ok) {
        state.SkipWithError("login failed");
        return;
    }
    double streamSeconds = 0, streamBytes = 0;
    uint64_t sends = 0, blocks = 0;
    int relayed = 0;
    for (auto _ : state) {
        const FileRun r = pair.sendFile(path, size);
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
