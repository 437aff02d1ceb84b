// Look-up time over an index file of the size a busy browser cache reaches (tens of thousands of entries), each
// beside a plain scan of the same file: read it whole, step from record to record by the block counts and compare the
// URL in place, with no separator conversion and no folder check. "ratio" is FindURLCache time / plain time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" const char *FindURLCache(const char *IndexFile, const char *Url);

namespace {

void put32(std::string &bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

std::string record(const char *signature, std::uint32_t blocks)
{
    std::string bytes(blocks * 128, '\0');
    bytes.replace(0, 4, signature, 4);
    put32(bytes, 4, blocks);
    return bytes;
}

// entries "URL " records of two blocks, every tenth followed by a LEAK record and a stray block.
std::string makeIndex(int entries)
{
    std::string bytes(128, '\0');
    bytes[72] = 4;
    for (int i = 0; i < 4; ++i)
        bytes.replace(80 + 12 * i, 8, "FOLDER0" + std::to_string(i));
    bytes += record("HASH", 32);
    for (int i = 0; i < entries; ++i) {
        std::string url = record("URL ", 2);
        url[56] = char(i % 4);
        const std::string text = "http://img.example/pictures/" + std::to_string(i) + ".gif";
        url.replace(104, text.size(), text);
        bytes += url;
        if (i % 10 == 9)
            bytes += record("LEAK", 1) + std::string(128, 'Z');
    }
    return bytes;
}

std::uint32_t get32(const std::string &bytes, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// The plain scan: the position just after the first HASH record's blocks, then record by record.
bool plainScan(const char *path, const std::string &url)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    ::fstat(fd, &info);
    std::string bytes(std::size_t(info.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    ::close(fd);
    bytes.resize(got);
    std::size_t pos = 72;
    while (pos + 8 <= bytes.size() && std::memcmp(bytes.data() + pos, "HASH", 4) != 0)
        pos += 4;
    if (pos + 8 > bytes.size())
        return false;
    pos += std::size_t(get32(bytes, pos + 4)) * 128;
    while (pos + 8 <= bytes.size()) {
        const char *sig = bytes.data() + pos;
        const std::size_t length = std::size_t(get32(bytes, pos + 4)) * 128;
        if (std::memcmp(sig, "URL ", 4) == 0 || std::memcmp(sig, "LEAK", 4) == 0 || std::memcmp(sig, "HASH", 4) == 0 ||
            std::memcmp(sig, "REDR", 4) == 0) {
            if (length == 0 || pos + length > bytes.size())
                return false;
            if (sig[0] == 'U' && 104 + url.size() <= length && std::memcmp(sig + 104, url.data(), url.size()) == 0)
                return true;
            pos += length;
        } else {
            pos += 128;
        }
    }
    return false;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Runs the reader and the plain scan once each per iteration; the reader's time is the measure.
void compare(benchmark::State &state, const std::string &path, const std::string &url)
{
    double reader = 0;
    double plain = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(FindURLCache(path.c_str(), url.c_str()));
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(plainScan(path.c_str(), url));
        const auto t2 = std::chrono::steady_clock::now();
        reader += seconds(t1 - t0);
        plain += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.counters["plain_ms"] = benchmark::Counter(plain * 1e3 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(plain > 0 ? reader / plain : 0);
}

class IndexFixture : public benchmark::Fixture
{
public:
    void SetUp(const benchmark::State &state) override
    {
        entries = int(state.range(0));
        path =
            (std::filesystem::temp_directory_path() / ("bench-index-" + std::to_string(::getpid()) + ".dat")).string();
        std::ofstream(path, std::ios::binary) << makeIndex(entries);
    }
    void TearDown(const benchmark::State &) override { std::remove(path.c_str()); }

    int entries = 0;
    std::string path;
};

} // namespace

BENCHMARK_DEFINE_F(IndexFixture, LastEntry)(benchmark::State &state)
{
    compare(state, path, "http://img.example/pictures/" + std::to_string(entries - 1) + ".gif");
}
BENCHMARK_REGISTER_F(IndexFixture, LastEntry)->Arg(1000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(IndexFixture, Missing)(benchmark::State &state)
{
    compare(state, path, "http://elsewhere/");
}
BENCHMARK_REGISTER_F(IndexFixture, Missing)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
