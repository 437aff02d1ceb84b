// libFuzzer target: any bytes as an index file must give a text and come to an end, whatever the URL looked up.
// The input is the whole file; its last byte picks the URL, so the seeds are plain index files.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

extern "C" const char *FindURLCache(const char *IndexFile, const char *Url);

namespace {

std::string indexPath;

void removeIndexFile()
{
    if (!indexPath.empty())
        ::unlink(indexPath.c_str());
}

const std::string &scratchFile()
{
    if (indexPath.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pellocart-fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            std::abort();
        ::close(fd);
        indexPath = pattern;
        std::atexit(removeIndexFile);
    }
    return indexPath;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string &path = scratchFile();
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0)
        std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += std::size_t(n);
    }
    ::close(fd);

    static const char *const urls[] = {"", "http://img.example/a.gif", "http://img.example/", "h"};
    const char *url = urls[size ? data[size - 1] % 4 : 0];
    const char *result = FindURLCache(path.c_str(), url);
    const std::size_t length = std::strlen(result);
    // A match is the folder name (at most 8 bytes, which may hold line feeds themselves), a line feed and an entry
    // that begins with the URL.
    if (length > 0) {
        bool found = false;
        for (std::size_t i = 0; i <= 8 && i < length && !found; ++i)
            found = result[i] == '\n' && std::strncmp(result + i + 1, url, std::strlen(url)) == 0;
        if (!found)
            std::abort();
    }
    return 0;
}
