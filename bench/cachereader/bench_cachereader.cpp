// Look-up time over an index file of the size a busy browser cache reaches (tens of thousands of entries).

#include <benchmark/benchmark.h>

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
    const std::string url = "http://img.example/pictures/" + std::to_string(entries - 1) + ".gif";
    for (auto _ : state)
        benchmark::DoNotOptimize(FindURLCache(path.c_str(), url.c_str()));
}
BENCHMARK_REGISTER_F(IndexFixture, LastEntry)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(IndexFixture, Missing)(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FindURLCache(path.c_str(), "http://elsewhere/"));
}
BENCHMARK_REGISTER_F(IndexFixture, Missing)->Arg(50000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
