/*
 * Assembles a cache index file in one growing byte array. The constructor lays down the header and
 * folder table, and the chained calls append records, stray blocks or raw bytes behind it. Counts
 * are written as given, even when they contradict the real sizes, which lets tests describe broken
 * files.
 */
#include "IndexFileBuilder.h"

#include <QtEndian>

namespace {

// Four bytes must already exist at this offset; the array is not enlarged.
void putU32(QByteArray &bytes, qsizetype at, std::uint32_t value)
{
    qToLittleEndian(value, bytes.data() + at);
}

} // namespace

IndexFileBuilder::IndexFileBuilder(const std::vector<std::string> &folders, int count)
{
    // A header of our own; none of its words may read "HASH".
    m_bytes = QByteArray("Zamtrel test cache index").leftJustified(72, '\0');
    // A given count changes just the number written; all names are still stored.
    const auto folderCount = std::uint16_t(count < 0 ? int(folders.size()) : count);
    m_bytes.append(char(folderCount & 0xFF)).append(char(folderCount >> 8));
    m_bytes.append(6, '\0');
    for (std::size_t i = 0; i < folders.size(); ++i) {
        // An entry has 12 bytes: the name cut or filled to 8, then a number starting at 1.
        QByteArray entry = QByteArray::fromStdString(folders[i]).left(8).leftJustified(8, '\0');
        entry.append(4, '\0');
        putU32(entry, 8, std::uint32_t(i + 1));
        m_bytes.append(entry);
    }
    // Records start at the next block boundary, as in real files.
    m_bytes.append(QByteArray((128 - m_bytes.size() % 128) % 128, '\0'));
}

void IndexFileBuilder::appendRecord(const char *signature, std::uint32_t blocks, std::uint32_t blockCount,
                                    const QByteArray &body, int bodyOffset)
{
    QByteArray record(qsizetype(blocks) * 128, '\0');
    record.replace(0, 4, QByteArray(signature, 4));
    putU32(record, 4, blockCount);
    // Both lengths are equal, so the record keeps its size. In a one-block record, text at offset
    // 104 has room for 24 bytes; the rest is cut off.
    record.replace(bodyOffset, std::min<qsizetype>(body.size(), record.size() - bodyOffset),
                   body.left(record.size() - bodyOffset));
    m_bytes.append(record);
}

IndexFileBuilder &IndexFileBuilder::hash(std::uint32_t blocks, const QByteArray &body)
{
    appendRecord("HASH", blocks, blocks, body, 8);
    return *this;
}

IndexFileBuilder &IndexFileBuilder::url(const QByteArray &text, std::uint8_t folder, std::uint32_t blocks,
                                        std::int64_t blockCount)
{
    // Remembered as an offset because appending may move the bytes.
    const qsizetype start = m_bytes.size();
    appendRecord("URL ", blocks, blockCount < 0 ? blocks : std::uint32_t(blockCount), text, 104);
    m_bytes[start + 56] = char(folder);
    return *this;
}

IndexFileBuilder &IndexFileBuilder::record(const char *signature, std::uint32_t blocks, const QByteArray &body)
{
    appendRecord(signature, blocks, blocks, body, 8);
    return *this;
}

IndexFileBuilder &IndexFileBuilder::stray(std::uint32_t blocks)
{
    // 0x5A is the letter Z, so the first word reads "ZZZZ".
    m_bytes.append(QByteArray(qsizetype(blocks) * 128, '\x5A'));
    return *this;
}

IndexFileBuilder &IndexFileBuilder::raw(const QByteArray &bytes)
{
    m_bytes.append(bytes);
    return *this;
}
