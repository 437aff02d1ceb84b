// Transfers between two real clients logged in to the messaging fake on loopback, each beside the plain way a person
// would move the same bytes:
// - one file through the fake's relay (the fake passes no peer-link addresses on, so no direct link is tried), beside
//   two bare connections piped to each other through the same fake, one streaming the same number of bytes in frames
//   to the other (block-sized frames as the transfer's, and the largest frame the fake takes);
// - a folder of 1,000 small files (1-8 KiB) in nested folders over a direct link, beside the same tree copied over
//   one loopback TCP connection as tar would: each entry's path and size, then its bytes, through 64 KiB buffers,
//   the receiver making the folders and files.
// Every received tree is compared with the original after its run, outside the time.

#include "../common/RawFakePeer.h"
#include "../common/RawLoopback.h"
#include "TransferBench.h"

#include <benchmark/benchmark.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <condition_variable>
#include <mutex>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

using namespace zambench::transfer;

namespace {

constexpr qint64 RelayBytes = 256LL * 1024 * 1024;
constexpr int FolderFiles = 1000;

QString relayFile()
{
    static QTemporaryDir dir;
    static const QString path = makeFile(dir.filePath("relay.bin"), RelayBytes, 7);
    return path;
}

void BM_RelayedFileTransfer(benchmark::State &state)
{
    const QString path = relayFile();
    TransferPair pair({.refuseDirect = true});
    if (!pair.ok) {
        state.SkipWithError("login failed");
        return;
    }
    double streamSeconds = 0;
    FileRun last;
    for (auto _ : state) {
        last = pair.sendFile(path, RelayBytes);
        if (!last.ok || last.direct) {
            state.SkipWithError(last.ok ? "went over a direct link" : "transfer failed");
            break;
        }
        state.SetIterationTime(last.wholeSeconds);
        streamSeconds += last.streamSeconds;
    }
    state.SetBytesProcessed(state.iterations() * RelayBytes);
    state.counters["stream_MBps"] = double(RelayBytes) * double(state.iterations()) / streamSeconds / 1e6;
    state.counters["sends_per_block"] = double(last.sends) / double(last.blocks);
    state.counters["relayed_blocks"] = last.relayedBlocks;
}
BENCHMARK(BM_RelayedFileTransfer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// Arg: payload bytes of each frame. One bare connection streams RelayBytes to the other through the fake's pipe.
void BM_RawRelayThroughFake(benchmark::State &state)
{
    const int payload = int(state.range(0));
    const qint64 frames = (RelayBytes + payload - 1) / payload;
    for (auto _ : state) {
        state.PauseTiming();
        // A fake of its own each time, keeping no record of the frames, as for the client's transfer.
        auto fake = std::make_unique<zamtest::FakeServer>();
        fake->command({{"cmd", "config"}, {"record", false}});
        zambench::RawFakePeer from(fake->port()), to(fake->port());
        if (!from.ok || !to.ok || !zambench::pipeThroughFake(*fake, from, to)) {
            state.SkipWithError("raw peers not piped");
            break;
        }
        const QByteArray data(payload, 'r');
        state.ResumeTiming();
        std::thread sender([&] {
            for (qint64 i = 0; i < frames && from.sendFrame(65, data); ++i) {
            }
        });
        qint64 got = 0;
        for (QByteArray f; got < frames && !(f = to.readFrame()).isEmpty();)
            ++got;
        sender.join();
        state.PauseTiming();
        if (got < frames)
            state.SkipWithError("the pipe broke");
        fake.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * frames * payload);
}
BENCHMARK(BM_RawRelayThroughFake)
    ->Arg(4096)
    ->Arg(16381)
    ->ArgNames({"frame_payload"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The relay's own bound for the transfer's window: block-sized frames (a block frame's payload to "bob") from one bare
// connection to the other through the fake, each answered by an acknowledgement-sized frame back through the fake,
// at most 10 unanswered, as the send loop's credits allow.
void BM_RawRelayWindow(benchmark::State &state)
{
    constexpr int Credits = 10, Frame = 4 + 4 + 4 + Block, Ack = 4 + 4 + 4;
    const qint64 count = RelayBytes / Block;
    for (auto _ : state) {
        state.PauseTiming();
        auto fake = std::make_unique<zamtest::FakeServer>();
        fake->command({{"cmd", "config"}, {"record", false}});
        zambench::RawFakePeer from(fake->port()), to(fake->port());
        if (!from.ok || !to.ok || !zambench::pipeThroughFake(*fake, from, to) ||
            !zambench::pipeThroughFake(*fake, to, from)) {
            state.SkipWithError("raw peers not piped");
            break;
        }
        const QByteArray frame(Frame, 'b'), ack(Ack, 'a');
        qint64 acked = 0;
        bool readerEnded = false;
        std::mutex mutex;
        std::condition_variable credit;
        state.ResumeTiming();
        std::thread acker([&] {
            for (qint64 i = 0; i < count && !to.readFrame().isEmpty() && to.sendFrame(66, ack); ++i) {
            }
        });
        std::thread reader([&] {
            for (qint64 i = 0; i < count && !from.readFrame().isEmpty(); ++i) {
                std::lock_guard lock(mutex);
                acked = i + 1;
                credit.notify_one();
            }
            std::lock_guard lock(mutex);
            readerEnded = true;
            credit.notify_one();
        });
        for (qint64 sent = 0; sent < count; ++sent) {
            std::unique_lock lock(mutex);
            credit.wait(lock, [&] { return sent - acked < Credits || readerEnded; });
            if (readerEnded)
                break;
            lock.unlock();
            if (!from.sendFrame(65, frame))
                break;
        }
        reader.join();
        acker.join();
        state.PauseTiming();
        if (acked != count)
            state.SkipWithError("the pipe broke");
        fake.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * count * Block);
}
BENCHMARK(BM_RawRelayWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// ---- a folder of small files ----------------------------------------------------------------------------------

// 5 folders with 4 folders each, the files spread over all 25, 1-8 KiB each; returns the tree's bytes.
qint64 makeTree(const QString &root)
{
    QRandomGenerator gen(14);
    QStringList dirs;
    for (int i = 0; i < 5; ++i) {
        const QString top = QStringLiteral("%1/dir%2").arg(root).arg(i);
        dirs << top;
        for (int j = 0; j < 4; ++j)
            dirs << QStringLiteral("%1/sub%2").arg(top).arg(j);
    }
    qint64 total = 0;
    for (int n = 0; n < FolderFiles; ++n) {
        const QString dir = dirs[n % dirs.size()];
        QDir().mkpath(dir);
        const qint64 size = 1024 + gen.bounded(7 * 1024 + 1);
        makeFile(QStringLiteral("%1/file%2.dat").arg(dir).arg(n), size, quint32(n));
        total += size;
    }
    return total;
}

struct Tree
{
    QTemporaryDir dir;
    QString root;
    qint64 bytes = 0;
};

const Tree &smallFiles()
{
    static Tree tree = [] {
        Tree t;
        t.root = t.dir.filePath("tree");
        t.bytes = makeTree(t.root);
        return t;
    }();
    return tree;
}

// Whether copy holds the same folders and files, byte for byte, as original.
bool sameTree(const QString &original, const QString &copy)
{
    QStringList a, b;
    for (auto [root, list] : {std::pair{original, &a}, std::pair{copy, &b}}) {
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            *list << QDir(root).relativeFilePath(it.next());
        list->sort();
    }
    if (a != b)
        return false;
    for (const QString &rel : a) {
        QFile x(original + "/" + rel), y(copy + "/" + rel);
        if (QFileInfo(x).isDir())
            continue;
        if (!x.open(QIODevice::ReadOnly) || !y.open(QIODevice::ReadOnly) || x.readAll() != y.readAll())
            return false;
    }
    return true;
}

void BM_FolderDirectLink(benchmark::State &state)
{
    const Tree &tree = smallFiles();
    TransferPair pair;
    if (!pair.ok) {
        state.SkipWithError("login failed");
        return;
    }
    double afterAccept = 0;
    FolderRun last;
    int run = 0;
    for (auto _ : state) {
        const QString target = pair.inbox.filePath(QString::number(++run));
        QDir().mkpath(target);
        last = pair.sendFolder(tree.root, target);
        if (!last.ok) {
            state.SkipWithError(("folder transfer failed: " + last.failure).toStdString().c_str());
            break;
        }
        state.SetIterationTime(last.wholeSeconds);
        afterAccept += last.afterAcceptSeconds;
        if (!sameTree(tree.root, target + "/tree")) {
            state.SkipWithError("the received tree differs");
            break;
        }
        QDir(target).removeRecursively();
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.SetBytesProcessed(state.iterations() * tree.bytes);
    state.SetItemsProcessed(state.iterations() * FolderFiles);
    state.counters["after_accept_ms"] = afterAccept / n * 1e3;
    state.counters["items"] = last.items;
    state.counters["relayed_blocks"] = last.relayedBlocks;
}
BENCHMARK(BM_FolderDirectLink)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The tree through one loopback connection, as tar through a socket: per entry a type, the path's length and bytes
// and the size, then the file's bytes; sender and receiver buffer 64 KiB.
void sendTree(int fd, const std::filesystem::path &root)
{
    std::vector<char> out;
    out.reserve(1 << 17);
    const auto flush = [&] {
        for (size_t sent = 0; sent < out.size();) {
            const ssize_t k = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (k <= 0)
                break;
            sent += size_t(k);
        }
        out.clear();
    };
    const auto put = [&](const void *p, size_t n) {
        out.insert(out.end(), static_cast<const char *>(p), static_cast<const char *>(p) + n);
    };
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string rel = std::filesystem::relative(entry.path(), root.parent_path()).string();
        const char type = entry.is_directory() ? 'd' : 'f';
        const uint16_t len = uint16_t(rel.size());
        const uint64_t size = type == 'f' ? entry.file_size() : 0;
        put(&type, 1);
        put(&len, 2);
        put(&size, 8);
        put(rel.data(), rel.size());
        if (type == 'f') {
            const int in = ::open(entry.path().c_str(), O_RDONLY);
            const size_t at = out.size();
            out.resize(at + size);
            for (size_t got = 0; got < size;) {
                const ssize_t k = ::read(in, out.data() + at + got, size - got);
                if (k <= 0)
                    break;
                got += size_t(k);
            }
            ::close(in);
        }
        if (out.size() >= (1 << 16))
            flush();
    }
    flush();
}

// Returns the files made.
int receiveTree(int fd, const std::filesystem::path &target)
{
    std::vector<char> buf(1 << 16);
    size_t have = 0, pos = 0;
    bool ended = false;
    // Makes at least n bytes readable at pos; false at the end of the stream.
    const auto need = [&](size_t n) {
        if (have - pos >= n)
            return true;
        std::memmove(buf.data(), buf.data() + pos, have - pos);
        have -= pos;
        pos = 0;
        if (buf.size() < n)
            buf.resize(n);
        while (have < n && !ended) {
            const ssize_t k = ::recv(fd, buf.data() + have, buf.size() - have, 0);
            if (k <= 0)
                ended = true;
            else
                have += size_t(k);
        }
        return have >= n;
    };
    int files = 0;
    while (need(11)) {
        const char type = buf[pos];
        uint16_t len;
        uint64_t size;
        std::memcpy(&len, &buf[pos + 1], 2);
        std::memcpy(&size, &buf[pos + 3], 8);
        pos += 11;
        if (!need(len))
            break;
        const std::filesystem::path path = target / std::string(&buf[pos], len);
        pos += len;
        if (type == 'd') {
            std::filesystem::create_directories(path);
            continue;
        }
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (uint64_t left = size; left > 0;) {
            if (!need(1))
                break;
            const size_t n = size_t(std::min<uint64_t>(left, have - pos));
            if (::write(out, buf.data() + pos, n) != ssize_t(n))
                break;
            pos += n;
            left -= n;
        }
        ::close(out);
        ++files;
    }
    return files;
}

void BM_FolderRawLoopback(benchmark::State &state)
{
    const Tree &tree = smallFiles();
    QTemporaryDir inbox;
    int run = 0;
    for (auto _ : state) {
        const QString target = inbox.filePath(QString::number(++run));
        QDir().mkpath(target);
        int port = 0;
        const int listener = zambench::loopbackListener(port);
        std::thread sender([&] {
            const int fd = zambench::loopbackConnect(port, false);
            sendTree(fd, QFile::encodeName(tree.root).toStdString());
            ::close(fd);
        });
        const int fd = ::accept(listener, nullptr, nullptr);
        const int files = receiveTree(fd, QFile::encodeName(target).toStdString());
        ::close(fd);
        sender.join();
        ::close(listener);
        state.PauseTiming();
        if (files != FolderFiles || !sameTree(tree.root, target + "/tree")) {
            state.SkipWithError("the copied tree differs");
            break;
        }
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * tree.bytes);
    state.SetItemsProcessed(state.iterations() * FolderFiles);
}
BENCHMARK(BM_FolderRawLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
