/*
 * Opens an index file once, fixes its size, and serves bounds-checked reads from it. The integer
 * readers go through read, which copies small pieces out of the window that view fills and sends
 * pieces over 32 KiB straight to readDirect. Each read names its own position, so the descriptor's
 * offset plays no part. The window is the state shared between calls, and a refill overwrites the
 * bytes an earlier view pointer refers to.
 */
#include "CacheIndexFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellocart {

namespace {
constexpr std::size_t kWindowSize = 64 * 1024;
}

// Any failure leaves m_fd negative and m_size at 0, so isOpen tells the outcome and later reads
// fail.
CacheIndexFile::CacheIndexFile(const char *path)
{
    if (!path)
        return;
    m_fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    struct stat info;
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_size = std::uint64_t(info.st_size);
}

CacheIndexFile::~CacheIndexFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CacheIndexFile::readDirect(std::uint64_t pos, void *dst, std::size_t len)
{
    auto *out = static_cast<unsigned char *>(dst);
    while (len > 0) {
        // pread may deliver fewer bytes than asked, so the loop continues from where it stopped.
        const ssize_t got = ::pread(m_fd, out, len, off_t(pos));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // an error, or the file shrank since it was opened
        out += got;
        pos += std::uint64_t(got);
        len -= std::size_t(got);
    }
    return true;
}

const unsigned char *CacheIndexFile::view(std::uint64_t pos, std::size_t len)
{
    // Testing pos first keeps m_size - pos from wrapping below zero.
    if (m_fd < 0 || pos > m_size || len > m_size - pos || len > kWindowSize / 2)
        return nullptr;
    const bool inWindow = pos >= m_windowPos && pos + len <= m_windowPos + m_window.size();
    if (!inWindow) {
        // The window starts at pos itself and shrinks near the end: in a 70000-byte file, pos
        // 69000 loads 1000 bytes.
        const std::size_t fill = std::size_t(std::min<std::uint64_t>(kWindowSize, m_size - pos));
        m_window.resize(fill);
        if (!readDirect(pos, m_window.data(), fill)) {
            // The buffer may be partly overwritten by now; emptying it forces the next request for
            // bytes to load again.
            m_window.clear();
            return nullptr;
        }
        m_windowPos = pos;
    }
    return m_window.data() + (pos - m_windowPos);
}

bool CacheIndexFile::read(std::uint64_t pos, void *dst, std::size_t len)
{
    if (m_fd < 0 || pos > m_size || len > m_size - pos)
        return false;
    if (len > kWindowSize / 2)
        return readDirect(pos, dst, len);
    const unsigned char *bytes = view(pos, len);
    if (!bytes)
        return false;
    std::memcpy(dst, bytes, len);
    return true;
}

std::optional<std::uint32_t> CacheIndexFile::word(std::uint64_t pos)
{
    unsigned char b[4];
    if (!read(pos, b, sizeof b))
        return std::nullopt;
    // Low byte first: the bytes 48 41 53 48 (hex) give 0x48534148.
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

std::optional<std::uint16_t> CacheIndexFile::halfWord(std::uint64_t pos)
{
    unsigned char b[2];
    if (!read(pos, b, sizeof b))
        return std::nullopt;
    return std::uint16_t(b[0] | b[1] << 8);
}

} // namespace pellocart
