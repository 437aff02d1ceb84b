// MD5 and CRC-32 of a large file through our wrappers against the plain library calls on the same file, so the
// wrappers' own cost shows. The file (256 MiB, or $ZAM_BENCH_FILE_MIB) is made once in a temporary folder.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <nettle/md5.h>
#include <zlib.h>

#include "base/Digests.h"

namespace {

// Input shared by the whole-file benchmarks. The constructor writes it once; if the file cannot be
// opened, size stays 0.
struct BigFile
{
    // Owns the folder on disk: its destructor removes the folder and the file, so this object must
    // outlive every read of path.
    QTemporaryDir dir;
    QString path;
    qint64 size = 0;

    BigFile()
    {
        const qint64 mib =
            qEnvironmentVariableIsSet("ZAM_BENCH_FILE_MIB") ? qEnvironmentVariableIntValue("ZAM_BENCH_FILE_MIB") : 256;
        path = dir.path() + "/big.bin";
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return;
        // Left uninitialized because the loop below overwrites each byte before the block is
        // written.
        QByteArray block(1 << 20, Qt::Uninitialized);
        // Xorshift generator with a fixed start, so each run hashes the same bytes. The state must
        // not be zero, since the three shifts would then yield zero forever. It carries over from
        // block to block, so the blocks differ.
        uint32_t x = 2463534242u;
        for (qint64 m = 0; m < mib; ++m) {
            for (qsizetype i = 0; i < block.size(); ++i) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                block[i] = static_cast<char>(x);
            }
            f.write(block);
        }
        size = f.size();
    }
};

// The file is made on the first call. Callers fetch it before their timing loop, which keeps the
// writing out of the measured time.
BigFile &bigFile()
{
    static BigFile file;
    return file;
}

// Passes the file to update in order, in pieces of at most 256 KiB; the default 256 MiB file gives
// 1024 of them. An empty file gives no call and still returns true.
template <typename Update> bool readWhole(const QString &path, Update update)
{
    std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(QFile::encodeName(path).constData(), "rb"), &std::fclose);
    if (!f)
        return false;
    static char buf[256 * 1024];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f.get())) > 0)
        update(reinterpret_cast<const uint8_t *>(buf), n);
    return true;
}

void BM_MD5OfFile_Wrapper(benchmark::State &state)
{
    BigFile &file = bigFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(zam::MD5OfFile(file.path));
    // Gives the throughput: 4 passes over 256 MiB count as 1 GiB.
    state.SetBytesProcessed(state.iterations() * file.size);
}

void BM_GetFileMD5Digest_Wrapper(benchmark::State &state)
{
    BigFile &file = bigFile();
    zam::TMD5Digest d;
    for (auto _ : state) {
        zam::GetFileMD5Digest(file.path, d);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(state.iterations() * file.size);
}

void BM_MD5_NettleDirect(benchmark::State &state)
{
    BigFile &file = bigFile();
    for (auto _ : state) {
        md5_ctx ctx;
        md5_init(&ctx);
        // Nettle takes the length before the data, hence the swapped arguments.
        readWhole(file.path, [&](const uint8_t *p, size_t n) { md5_update(&ctx, n, p); });
        uint8_t digest[MD5_DIGEST_SIZE];
        md5_digest(&ctx, sizeof(digest), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * file.size);
}

void BM_CRC32_Wrapper(benchmark::State &state)
{
    BigFile &file = bigFile();
    for (auto _ : state) {
        // Opened anew in each pass so that reading starts at the first byte; the direct variant
        // also pays for its open inside the loop.
        QFile f(file.path);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(zam::GetStreamCRC32Hex(f));
    }
    state.SetBytesProcessed(state.iterations() * file.size);
}

void BM_CRC32_ZlibDirect(benchmark::State &state)
{
    BigFile &file = bigFile();
    for (auto _ : state) {
        uLong crc = crc32(0L, Z_NULL, 0);
        // Each piece continues from the previous checksum, so the result equals one call over the
        // whole file.
        readWhole(file.path, [&](const uint8_t *p, size_t n) { crc = crc32(crc, p, static_cast<uInt>(n)); });
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(state.iterations() * file.size);
}

void BM_StringToMD5Hex_Short(benchmark::State &state)
{
    // Built outside the loop, so its construction is not timed.
    const QString password = QStringLiteral("a-password-of-some-length");
    for (auto _ : state)
        benchmark::DoNotOptimize(zam::StringToMD5Hex(password));
}

} // namespace

BENCHMARK(BM_MD5OfFile_Wrapper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetFileMD5Digest_Wrapper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MD5_NettleDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CRC32_Wrapper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CRC32_ZlibDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringToMD5Hex_Short);
