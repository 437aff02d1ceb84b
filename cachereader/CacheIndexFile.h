#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pellocart {

// Read-only access to an index file by position, through a small window so that a walk over many 128-byte blocks
// costs few system calls. Nothing is read outside the size the file had when it was opened.
class CacheIndexFile
{
public:
    explicit CacheIndexFile(const char *path);
    ~CacheIndexFile();
    CacheIndexFile(const CacheIndexFile &) = delete;
    CacheIndexFile &operator=(const CacheIndexFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    std::uint64_t size() const { return m_size; }

    // Reads len bytes at pos; false when they do not all lie within the file.
    bool read(std::uint64_t pos, void *dst, std::size_t len);
    // The len bytes at pos without copying them: valid until the next call on this file. Nothing when they do not
    // all lie within the file or are too many for the window (read() them instead).
    const unsigned char *view(std::uint64_t pos, std::size_t len);
    std::optional<std::uint32_t> word(std::uint64_t pos);
    std::optional<std::uint16_t> halfWord(std::uint64_t pos);

private:
    bool readDirect(std::uint64_t pos, void *dst, std::size_t len);

    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::vector<unsigned char> m_window;
    std::uint64_t m_windowPos = 0;
};

} // namespace pellocart
