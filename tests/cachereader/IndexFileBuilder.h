#pragma once

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

// Writes a browser cache index file byte by byte: the folder table, the first hash record and the records after it,
// each a whole number of 128-byte blocks, in the order they are added.
class IndexFileBuilder
{
public:
    // Folder names are stored in 8 bytes, zero-terminated when shorter. The count written at offset 72 is the number
    // of names unless given.
    explicit IndexFileBuilder(const std::vector<std::string> &folders, int count = -1);

    // The first hash record; its body (blocks - 1 blocks) may hide signatures that must never be read as records.
    IndexFileBuilder &hash(std::uint32_t blocks = 1, const QByteArray &body = {});
    // A "URL " record holding text at offset 104 (zero bytes in text separate fields), folder index at offset 56.
    // blockCount, when set, is written instead of the real number of blocks.
    IndexFileBuilder &url(const QByteArray &text, std::uint8_t folder, std::uint32_t blocks = 1,
                          std::int64_t blockCount = -1);
    // A record of another kind ("LEAK", "REDR", "HASH") with body bytes after its 8-byte head.
    IndexFileBuilder &record(const char *signature, std::uint32_t blocks, const QByteArray &body = {});
    // Blocks whose first word is no signature.
    IndexFileBuilder &stray(std::uint32_t blocks);
    // Raw bytes at the end, no block rounding.
    IndexFileBuilder &raw(const QByteArray &bytes);

    QByteArray bytes() const { return m_bytes; }

private:
    void appendRecord(const char *signature, std::uint32_t blocks, std::uint32_t blockCount, const QByteArray &body,
                      int bodyOffset);

    QByteArray m_bytes;
};
