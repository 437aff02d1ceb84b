// Frames through the dispatcher, scrambler throughput, and bulk throughput of a link pair over loopback compared with
// a plain socket copy of the same bytes.

#include "client/net/BlockingTCPClient.h"
#include "client/net/BlockingTCPServer.h"
#include "client/protocol/BotEncrypty.h"
#include "client/protocol/CommandDispatcher.h"
#include "client/protocol/MessageFrame.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace zam;

namespace {

// 64 MiB is exactly 4,096 chunks of 16,384 bytes, so the send loops, which advance by whole
// chunks, stop exactly at the total the receiving loops wait for.
constexpr qint64 BulkBytes = 64 * 1024 * 1024;
constexpr int ChunkBytes = 16384;

// Packs as many whole frames as fit into a 16,384-byte buffer, counting 3 header bytes each, then
// dispatches that same buffer every iteration. A payload of 64 makes 67-byte frames, so 244 of
// them (16,348 bytes) fit; an empty payload gives 5,461.
void BM_DispatchFrames(benchmark::State &state)
{
    const int payload = int(state.range(0));
    QByteArray stream;
    int frames = 0;
    while (stream.size() + payload + 3 <= 16384) {
        stream += MessageFrameWriter(58).bytes(QByteArray(payload, 'p')).frame();
        ++frames;
    }
    CommandIndex index;
    // Declared after the index, so the registrations are destroyed before the index they came
    // from.
    Registrations tokens;
    qint64 sum = 0;
    tokens += index.Register(58, [&](const QByteArray &p) { sum += p.size(); });
    CommandDispatcher d(index);
    for (auto _ : state) {
        int used = 0;
        d.Dispatch(stream.constData(), int(stream.size()), &used);
        benchmark::DoNotOptimize(used);
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_DispatchFrames)->Arg(0)->Arg(64)->Arg(1024);

void BM_Scramble(benchmark::State &state)
{
    QByteArray frame(int(state.range(0)), 'x');
    TBotEncrypty e;
    const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    e.SetKey(key);
    for (auto _ : state) {
        // The frame is changed in place, so each iteration works on the previous one's output;
        // ClobberMemory keeps the compiler from dropping the writes.
        e.TransformFrame(frame.data(), int(frame.size()));
        benchmark::ClobberMemory();
    }
    // The 3 header bytes are left out of the rate: a 64-byte frame counts as 61.
    state.SetBytesProcessed(state.iterations() * (frame.size() - 3));
}
BENCHMARK(BM_Scramble)->Arg(64)->Arg(1024)->Arg(16384);

// Plain loopback TCP: one thread writes the bytes in chunks, this one reads them.
double plainCopySeconds()
{
    const int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port lets bind choose a free one; getsockname must then read it back into sa
    // before connect uses it.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ::bind(lfd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    ::listen(lfd, 1);
    ::getsockname(lfd, reinterpret_cast<sockaddr *>(&sa), &len);
    // One thread can do both ends because the kernel completes the connection in the listen
    // backlog, before accept is called.
    const int cfd = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(cfd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    const int afd = ::accept(lfd, nullptr, nullptr);
    const auto start = std::chrono::steady_clock::now();
    std::thread writer([cfd] {
        const QByteArray chunk(ChunkBytes, 'b');
        for (qint64 sent = 0; sent < BulkBytes; sent += ChunkBytes) {
            qsizetype done = 0;
            while (done < chunk.size()) {
                // send may take only part of the chunk, hence the inner loop; MSG_NOSIGNAL turns a
                // closed peer into an error return instead of a SIGPIPE that would end the
                // process.
                const ssize_t n = ::send(cfd, chunk.constData() + done, size_t(chunk.size() - done), MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                done += n;
            }
        }
    });
    char buf[ChunkBytes];
    qint64 got = 0;
    while (got < BulkBytes) {
        const ssize_t n = ::recv(afd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        got += n;
    }
    // The writer uses cfd, so it must finish before the sockets are closed.
    writer.join();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(afd);
    ::close(cfd);
    ::close(lfd);
    return secs;
}

double plainBytesPerSecond()
{
    // Measured once, at the first call, and shared by later runs; the fastest of three copies is
    // taken to lessen the effect of other load.
    static const double rate = [] {
        double best = 1e9;
        for (int i = 0; i < 3; ++i)
            best = std::min(best, plainCopySeconds());
        return double(BulkBytes) / best;
    }();
    return rate;
}

// A link and the server connection it made; the receiving side consumes everything it gets.
void BM_LinkPairBulk(benchmark::State &state)
{
    const bool synchronised = state.range(0) != 0;
    TBlockingTCPServer server;
    // Atomic because without synchronised delivery the handler adds to it while the main thread
    // polls it.
    std::atomic<qint64> received{0};
    TRecvThread *peer = nullptr;
    server.OnClientConnect = [&](TBlockingTCPServer *, TRecvThread *c) {
        c->SynchronizeEvents = synchronised;
        peer = c;
    };
    server.OnReceive = [&](TBlockingTCPServer *, TRecvThread *c, int) {
        // Counted before consuming, since consume changes what Available returns.
        received += c->Available();
        c->consume(c->Available());
    };
    server.Open(0);
    TBlockingTCPClient link;
    link.SetHost(QStringLiteral("127.0.0.1"));
    link.SetPort(server.Port());
    link.Connect();
    QDeadlineTimer deadline(5000);
    // Events are processed while waiting, so a connect handler that needs this thread can run.
    while (!peer && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!peer) {
        state.SkipWithError("no connection");
        return;
    }
    const QByteArray chunk(ChunkBytes, 'l');
    for (auto _ : state) {
        // The previous round ended only once all its bytes had arrived, so none can leak into the
        // new count.
        received = 0;
        // Sending has its own thread so that this one is free to run the handler while data is
        // still being sent.
        std::thread sender([&] {
            for (qint64 sent = 0; sent < BulkBytes; sent += ChunkBytes)
                link.Send(chunk);
        });
        // With synchronised delivery the main thread runs the handler, so it keeps its event loop turning.
        while (received < BulkBytes) {
            if (synchronised)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            else
                std::this_thread::yield();
        }
        sender.join();
    }
    // The plain copy is measured below, after the timed loop, so it adds nothing to the link's
    // time. With 0.05 s for the plain copy and 0.1 s per link iteration, vs_plain is 0.5.
    state.SetBytesProcessed(state.iterations() * BulkBytes);
    // Plain copy time over link time: the link's throughput as a share of the plain copy's.
    state.counters["vs_plain"] =
        benchmark::Counter(double(BulkBytes) / plainBytesPerSecond(), benchmark::Counter::kIsIterationInvariantRate);
}
// Real time is used because the sending happens on another thread, whose work the main thread's
// CPU time would miss.
BENCHMARK(BM_LinkPairBulk)->Arg(0)->Arg(1)->ArgNames({"synchronised"})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
