// Network-disk downloads of 256 MiB through the client compared with a plain socket GET of the same file from the same
// loopback server; uploads of 256 MiB through the client's stop-and-wait stream beside the same protocol spoken by a
// bare blocking socket to the same server and beside a raw loopback copy of the bytes; and listings of a folder of
// 10,000 entries: the client's parse into the cached tree beside a plain split of the text, and the whole round trip
// through the loopback disk server.

#include "client/disk/NetWorkDiskClient.h"
#include "client/disk/NetWorkDiskDownloader.h"
#include "client/disk/NetWorkDiskProtocol.h"
#include "client/transfer/DiskUpload.h"

#include "../common/EventWait.h"
#include "../common/RawLoopback.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <chrono>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zam::disk;

namespace {

constexpr qint64 DownloadBytes = 256LL * 1024 * 1024;
constexpr int FolderEntries = 10000;

// The loopback disk server of the tests, kept for the whole run.
class DiskFake
{
public:
    DiskFake()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(ZAM_PYTHON), {QStringLiteral(ZAM_SOURCE_DIR "/tests/fakes/disk/disk_server.py")});
        m_process.waitForStarted();
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        // The ready line of the fakes' contract: {"ready": true, "port": N, "httpPort": M}.
        const QJsonObject ready = QJsonDocument::fromJson(m_process.readLine()).object();
        tcpPort = ready.value(QStringLiteral("port")).toInt();
        httpPort = ready.value(QStringLiteral("httpPort")).toInt();
    }
    ~DiskFake()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    QJsonObject command(const QJsonObject &c)
    {
        m_process.write(QJsonDocument(c).toJson(QJsonDocument::Compact) + '\n');
        while (!m_process.canReadLine() && m_process.waitForReadyRead(120000)) {
        }
        return QJsonDocument::fromJson(m_process.readLine()).object();
    }
    int tcpPort = 0;
    int httpPort = 0;

private:
    QProcess m_process;
};

DiskFake &fake()
{
    static DiskFake f;
    return f;
}

// Sleeps in the event loop as the program does: a busy processEvents loop would burn a processor beside the
// transfer it waits for.
bool spin(const std::function<bool()> &done, int ms = 120000)
{
    return zambench::waitInEventLoop(done, ms);
}

std::unique_ptr<TZamtrelNetWorkDiskClient> loggedInClient()
{
    auto client = std::make_unique<TZamtrelNetWorkDiskClient>();
    client->Link().SetHost("127.0.0.1");
    client->Link().SetPort(fake().tcpPort);
    bool answered = false;
    client->OnLoginResult = [&](auto *, uint8_t) { answered = true; };
    client->Login("alice", "secret");
    spin([&] { return answered; });
    client->OnLoginResult = nullptr;
    return client;
}

uint32_t bigFile()
{
    static const uint32_t id =
        uint32_t(fake()
                     .command({{"op", "addfile"}, {"dir", 0}, {"name", "big.bin"}, {"size", DownloadBytes}})
                     .value("id")
                     .toInt());
    return id;
}

qint64 rawLoopbackGet(const QString &target);

// Processor time of every thread of this process and its minor page faults.
struct Usage
{
    double cpu = 0;
    long faults = 0;
};
Usage usage()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return {double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6,
            u.ru_minflt};
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each round downloads through the client, then takes the plain GET below of the same file, so both see the same
// load; "ratio" is the client's throughput over the plain one's (median of the rounds).
void BM_DiskDownload(benchmark::State &state)
{
    const uint32_t id = bigFile();
    auto client = loggedInClient();
    QTemporaryDir dir;
    std::vector<double> ratios, clientCpu, plainCpu, clientFaults, plainFaults;
    double plainSeconds = 0;
    for (auto _ : state) {
        bool done = false, ok = false;
        client->OnDownloadFileCompleted = [&](auto *, auto *) { done = ok = true; };
        client->OnDownloadFileAborted = [&](auto *, auto *) { done = true; };
        // Each round writes new files, as a user fetching a file does; freeing the last round's 256 MiB is no
        // part of either download.
        QFile::remove(dir.filePath("big.bin"));
        QFile::remove(dir.filePath("raw.bin"));
        const Usage u0 = usage();
        const auto t0 = std::chrono::steady_clock::now();
        client->DownloadFile(id, dir.filePath("big.bin"));
        spin([&] { return done; });
        const auto t1 = std::chrono::steady_clock::now();
        const Usage u1 = usage();
        if (!ok)
            state.SkipWithError("download failed");
        const bool plainOk = rawLoopbackGet(dir.filePath("raw.bin")) == DownloadBytes;
        const auto t2 = std::chrono::steady_clock::now();
        const Usage u2 = usage();
        clientCpu.push_back(u1.cpu - u0.cpu);
        plainCpu.push_back(u2.cpu - u1.cpu);
        clientFaults.push_back(double(u1.faults - u0.faults));
        plainFaults.push_back(double(u2.faults - u1.faults));
        if (!plainOk)
            state.SkipWithError("plain GET short");
        const double mine = std::chrono::duration<double>(t1 - t0).count();
        const double plain = std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(mine);
        plainSeconds += plain;
        ratios.push_back(plain / mine);
    }
    state.SetBytesProcessed(state.iterations() * DownloadBytes);
    state.counters["plain_MBps"] = double(DownloadBytes) * double(state.iterations()) / plainSeconds / 1e6;
    state.counters["ratio"] = median(ratios);
    // Processor time of the whole process (every thread) per round: the client's download beside the plain GET.
    state.counters["client_cpu_ms"] = median(clientCpu) * 1000;
    state.counters["plain_cpu_ms"] = median(plainCpu) * 1000;
    // Page faults per round: memory the download takes and gives back costs a fault per page each time.
    state.counters["client_faults"] = median(clientFaults);
    state.counters["plain_faults"] = median(plainFaults);
}
BENCHMARK(BM_DiskDownload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

// The plain baseline: one blocking socket, a hand-written GET, the body straight into a file. Returns the body's
// size.
qint64 rawLoopbackGet(const QString &target)
{
    const QUrl url(DownloadUrl(QStringLiteral("http://127.0.0.1:%1/disk").arg(fake().httpPort), bigFile()));
    static std::vector<char> buf(1 << 20);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(fake().httpPort));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    const QByteArray req = "GET " + url.path().toLatin1() + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(fd, req.constData(), size_t(req.size()), 0);
    QFile out(target);
    out.open(QIODevice::WriteOnly);
    qint64 body = 0;
    bool inBody = false;
    QByteArray head;
    for (;;) {
        const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
        if (n <= 0)
            break;
        if (inBody) {
            out.write(buf.data(), n);
            body += n;
            continue;
        }
        head.append(buf.data(), n);
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end >= 0) {
            inBody = true;
            out.write(head.constData() + end + 4, head.size() - end - 4);
            body += head.size() - end - 4;
        }
    }
    ::close(fd);
    out.close();
    return body;
}

void BM_RawLoopbackGet(benchmark::State &state)
{
    bigFile();
    QTemporaryDir dir;
    for (auto _ : state) {
        if (rawLoopbackGet(dir.filePath("raw.bin")) != DownloadBytes)
            state.SkipWithError("short body");
    }
    state.SetBytesProcessed(state.iterations() * DownloadBytes);
}
BENCHMARK(BM_RawLoopbackGet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

bool waitInLoop(const std::function<bool()> &done, int ms = 600000)
{
    return zambench::waitInEventLoop(done, ms);
}

QString uploadSource()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath("up.bin");
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        QRandomGenerator gen(7);
        QByteArray chunk(1 << 20, '\0');
        for (qint64 left = DownloadBytes; left > 0; left -= chunk.size()) {
            gen.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            f.write(chunk);
        }
        // Room on the server for every round of every upload benchmark.
        fake().command({{"op", "config"}, {"quota_mib", 65000}});
        return p;
    }();
    return path;
}

// The same protocol with nothing but a blocking socket: login, offer, then each block after the acknowledgement of
// the one before, read(2) from the file.
class BareDiskLink
{
public:
    BareDiskLink()
    {
        m_fd = zambench::loopbackConnect(fake().tcpPort, true);
        send(LoginFrame(0, "alice", "secret"));
        ok = read() == cmdLogin && !m_payload.isEmpty() && m_payload[0] == 0;
    }
    ~BareDiskLink() { ::close(m_fd); }

    bool upload(const QString &path, qint64 size, uint32_t id)
    {
        send(UploadOfferFrame(0, size, id, QStringLiteral("bare.bin")));
        if (read() != cmdUploadOffer || m_payload.size() < 12)
            return false;
        const uint32_t serverId = qFromLittleEndian<uint32_t>(m_payload.constData() + 4);
        const int in = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        char frame[3 + 14 + 4096];
        qint64 offset = 0;
        bool good = true;
        while (good) {
            const int n = int(::pread(in, frame + 17, 4096, offset));
            frame[0] = char(cmdDataBlock);
            qToLittleEndian<uint16_t>(uint16_t(17 + n), frame + 1);
            qToLittleEndian<uint32_t>(id, frame + 3);
            qToLittleEndian<quint64>(quint64(offset), frame + 7);
            qToLittleEndian<uint16_t>(uint16_t(n), frame + 15);
            send(QByteArray::fromRawData(frame, 17 + n));
            good = read() == cmdBlockAck && qFromLittleEndian<uint32_t>(m_payload.constData()) == serverId;
            offset = qint64(qFromLittleEndian<quint64>(m_payload.constData() + 4));
            if (offset >= size)
                break;
        }
        ::close(in);
        return good && offset == size;
    }
    bool ok = false;

private:
    void send(const QByteArray &b) { ::send(m_fd, b.constData(), size_t(b.size()), MSG_NOSIGNAL); }
    bool fill(int n)
    {
        char buf[65536];
        while (m_buffer.size() < n) {
            const ssize_t k = ::recv(m_fd, buf, sizeof buf, 0);
            if (k <= 0)
                return false;
            m_buffer.append(buf, k);
        }
        return true;
    }
    int read()
    {
        if (!fill(3))
            return -1;
        const int length = qFromLittleEndian<uint16_t>(m_buffer.constData() + 1);
        if (length < 3 || !fill(length))
            return -1;
        const int cmd = uchar(m_buffer[0]);
        m_payload = m_buffer.mid(3, length - 3);
        m_buffer.remove(0, length);
        return cmd;
    }
    int m_fd = -1;
    QByteArray m_buffer;
    QByteArray m_payload;
};

// Each round uploads through the client, then the same bytes through the bare link below, so both see the same load;
// "ratio" is the client's throughput over the bare link's (median of the rounds). The protocol itself (blocks of at
// most 4 KiB, each acknowledged before the next leaves) bounds both: BM_RawLoopbackCopy shows the bytes alone.
void BM_DiskUpload(benchmark::State &state)
{
    const QString path = uploadSource();
    auto client = loggedInClient();
    zam::transfer::UseStreamUploads(*client);
    BareDiskLink link;
    uint32_t bareId = 1;
    int round = 0;
    std::vector<double> ratios, clientCpu, bareCpu;
    double bareSeconds = 0;
    for (auto _ : state) {
        bool done = false, ok = false;
        client->OnUploadedFile = [&](auto *, auto *, const QString &) { done = ok = true; };
        client->OnUploadFileAborted = [&](auto *, const QString &) { done = true; };
        // A link lost between rounds takes no upload and reports none: say so instead of waiting.
        if (!client->LoggedIn()) {
            state.SkipWithError("the disk link was lost");
            break;
        }
        const Usage u0 = usage();
        const auto t0 = std::chrono::steady_clock::now();
        client->UploadFile(path, 0, QString::number(++round));
        if (!waitInLoop([&] { return done; }, 120000)) {
            state.SkipWithError("the upload neither ended nor failed");
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        const Usage u1 = usage();
        if (!ok)
            state.SkipWithError("upload failed");
        if (!link.ok || !link.upload(path, DownloadBytes, ++bareId))
            state.SkipWithError("bare upload failed");
        const auto t2 = std::chrono::steady_clock::now();
        const Usage u2 = usage();
        const double mine = std::chrono::duration<double>(t1 - t0).count();
        const double bare = std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(mine);
        bareSeconds += bare;
        ratios.push_back(bare / mine);
        clientCpu.push_back(u1.cpu - u0.cpu);
        bareCpu.push_back(u2.cpu - u1.cpu);
    }
    state.SetBytesProcessed(state.iterations() * DownloadBytes);
    state.counters["bare_MBps"] = double(DownloadBytes) * double(state.iterations()) / bareSeconds / 1e6;
    state.counters["ratio"] = median(ratios);
    state.counters["client_cpu_ms"] = median(clientCpu) * 1000;
    state.counters["bare_cpu_ms"] = median(bareCpu) * 1000;
}
BENCHMARK(BM_DiskUpload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The bytes alone: the same file over one loopback connection into a file, no protocol at all.
void BM_RawLoopbackCopy(benchmark::State &state)
{
    const QString path = uploadSource();
    QTemporaryDir dir;
    for (auto _ : state) {
        if (zambench::rawLoopbackCopy(path, dir.filePath("copy.bin")) != DownloadBytes)
            state.SkipWithError("short copy");
    }
    state.SetBytesProcessed(state.iterations() * DownloadBytes);
}
BENCHMARK(BM_RawLoopbackCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

QByteArray folderText()
{
    QByteArray text;
    for (int i = 0; i < FolderEntries; ++i)
        text += "1\n" + QByteArray::number(100000 + i) + "\nfile " + QByteArray::number(i) + ".txt\n" +
                QByteArray::number(i * 37) + "\n45001.25\n45002.75\n";
    return text;
}

// Parse of a joined listing into the cached tree (emptying the folder first, as a new listing does).
void BM_ListingIntoTree(benchmark::State &state)
{
    const QByteArray text = folderText();
    TZamtrelNetWorkDiskTree tree;
    for (auto _ : state) {
        tree.FreeContent(tree.Root());
        for (const ListingRecord &r : ParseListing(text))
            tree.AddFile(tree.Root(), r.id, r.name, r.size, r.createTime, r.modifyTime);
        benchmark::DoNotOptimize(tree.FileCount());
    }
    state.SetItemsProcessed(state.iterations() * FolderEntries);
}
BENCHMARK(BM_ListingIntoTree)->Unit(benchmark::kMillisecond);

// The plain baseline: split the text at line ends and keep the lines.
void BM_ListingSplitOnly(benchmark::State &state)
{
    const QByteArray text = folderText();
    for (auto _ : state)
        benchmark::DoNotOptimize(text.split('\n'));
    state.SetItemsProcessed(state.iterations() * FolderEntries);
}
BENCHMARK(BM_ListingSplitOnly)->Unit(benchmark::kMillisecond);

// The whole round trip: request, pages from the loopback server, parse, event.
void BM_ListingRoundTrip(benchmark::State &state)
{
    static const int folder = [] {
        const int dir = fake().command({{"op", "mkdir"}, {"parent", 0}, {"name", "many"}}).value("id").toInt();
        fake().command({{"op", "mkdirs"}, {"parent", dir}, {"count", FolderEntries}, {"prefix", "sub "}});
        return dir;
    }();
    auto client = loggedInClient();
    for (auto _ : state) {
        int ready = 0;
        client->OnDirectoryListReady = [&](auto *) { ++ready; };
        client->ReloadRoot();
        if (!spin([&] { return ready == 1; }, 20000))
            state.SkipWithError("root listing did not come");
        TZamtrelNetWorkDiskDirectory *many = client->Tree().FindDirectory(uint32_t(folder));
        client->OpenDirectory(many);
        spin([&] { return ready == 2; });
        if (!many || many->Directories.size() != size_t(FolderEntries))
            state.SkipWithError("listing incomplete");
    }
    state.SetItemsProcessed(state.iterations() * FolderEntries);
}
BENCHMARK(BM_ListingRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
