/*
 * Walks a cache index file record by record and returns the first "URL " record whose text begins
 * with a given prefix, together with its folder name. FindUrlCacheEntry loads the folder table,
 * lets SeekFirstRecord jump past the first hash record, then alternates between handling the
 * record at position and calling SeekNextRecord. The shared position is a byte offset that must be
 * moved past a handled record before the next seek, or the same record would be found again.
 * Broken block counts end the walk or cost one block, so it comes to an end on any input.
 */
#include "CacheIndexReader.h"

#include "CacheIndexFile.h"

#include <algorithm>
#include <cstring>

namespace pellocart {

namespace {

// The offsets 72 and 80 count from the start of the file, while 56 and 104 count from the start of
// a record.
constexpr std::uint64_t kFolderCountOffset = 72;
constexpr std::uint64_t kFolderTableOffset = 80;
constexpr std::uint64_t kFolderEntrySize = 12;
constexpr std::uint64_t kBlockSize = 128;
constexpr std::size_t kFolderIndexOffset = 56;
constexpr std::size_t kEntryTextOffset = 104;
constexpr std::size_t kUnconvertedTail = 4;

// Packs four characters low byte first, the order in which CacheIndexFile::word builds its value,
// so the two compare directly. The array size of 5 admits only four-character literals with their
// closing zero.
constexpr std::uint32_t signature(const char (&text)[5])
{
    return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
           std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

constexpr std::uint32_t kUrl = signature("URL ");
constexpr std::uint32_t kHash = signature("HASH");
constexpr std::uint32_t kLeak = signature("LEAK");
constexpr std::uint32_t kRedirect = signature("REDR");

bool isSignature(std::uint32_t word)
{
    return word == kUrl || word == kHash || word == kLeak || word == kRedirect;
}

// The entry's fields are separated by zero and filler bytes; turning them into line feeds gives the caller one field
// per line. The record's last 4 bytes keep their values, so a zero there still ends the text.
bool isSeparator(unsigned char b)
{
    return b == 0x00 || b == 0x0B || b == 0xAD || b == 0xF0;
}

void convertSeparators(std::vector<unsigned char> &record)
{
    // This also covers the empty record that ReadRecord gives for a block count of 0, for which
    // size - 4 would wrap. In a 128-byte record bytes 104 to 123 are converted and 124 to 127 are
    // kept.
    if (record.size() <= kEntryTextOffset + kUnconvertedTail)
        return;
    for (std::size_t i = kEntryTextOffset; i < record.size() - kUnconvertedTail; ++i)
        if (isSeparator(record[i]))
            record[i] = 0x0A;
}

// Whether the entry text of a record (as convertSeparators and entryText would give it) begins with url, read in
// place: most records do not match, and copying and converting each of them would cost more than the whole walk.
bool textBeginsWith(const unsigned char *record, std::size_t size, const char *url, std::size_t urlLength)
{
    if (size <= kEntryTextOffset || urlLength > size - kEntryTextOffset)
        return false;
    // An end of 0 means that no byte is converted, which matches the early return in
    // convertSeparators.
    const std::size_t convertedEnd = size > kEntryTextOffset + kUnconvertedTail ? size - kUnconvertedTail : 0;
    for (std::size_t k = 0; k < urlLength; ++k) {
        const std::size_t i = kEntryTextOffset + k;
        unsigned char b = record[i];
        if (i < convertedEnd && isSeparator(b))
            b = 0x0A;
        // A zero that is still zero here lies in the last 4 bytes and ends the text before the
        // whole prefix has matched.
        if (b == 0 || b != static_cast<unsigned char>(url[k]))
            return false;
    }
    return true;
}

std::string entryText(const std::vector<unsigned char> &record)
{
    if (record.size() <= kEntryTextOffset)
        return {};
    const auto begin = record.begin() + std::ptrdiff_t(kEntryTextOffset);
    // Without a zero the text runs to the end of the record.
    const auto end = std::find(begin, record.end(), 0);
    return std::string(begin, end);
}

} // namespace

std::vector<CacheFolder> ReadCacheFolderTable(std::uint16_t count, CacheIndexFile &file)
{
    std::vector<CacheFolder> table;
    table.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        unsigned char entry[kFolderEntrySize];
        // Entry 2, for example, starts at 80 + 2 * 12 = 104. The first entry that does not fit
        // ends the loop, since later ones lie further on.
        if (!file.read(kFolderTableOffset + i * kFolderEntrySize, entry, sizeof entry))
            break;
        CacheFolder folder;
        // A name that fills all 8 bytes has no closing zero; find then gives entry + 8 and the
        // whole field is taken.
        const auto nameEnd = std::find(entry, entry + 8, 0);
        folder.name.assign(reinterpret_cast<const char *>(entry), reinterpret_cast<const char *>(nameEnd));
        folder.value = std::uint32_t(entry[8]) | std::uint32_t(entry[9]) << 8 | std::uint32_t(entry[10]) << 16 |
                       std::uint32_t(entry[11]) << 24;
        table.push_back(std::move(folder));
    }
    return table;
}

const std::string *GetCacheFolderName(const std::vector<CacheFolder> &table, std::size_t index)
{
    // The pointer leads into the table and holds only as long as the vector is neither changed nor
    // destroyed.
    return index < table.size() ? &table[index].name : nullptr;
}

std::optional<std::uint32_t> SeekFirstRecord(CacheIndexFile &file, std::uint64_t &position)
{
    // The scan moves in 4-byte steps from offset 72, through the folder table too, so a hash word
    // is seen only at a multiple of 4.
    for (std::uint64_t pos = kFolderCountOffset;; pos += 4) {
        const auto word = file.word(pos);
        if (!word)
            return std::nullopt;
        if (*word != kHash)
            continue;
        const auto blocks = file.word(pos + 4);
        if (!blocks)
            return std::nullopt;
        // A hash record at 20480 with 32 blocks puts position at 20480 + 32 * 128 = 24576. With 0
        // blocks position stays on the hash record, and the caller's walk steps over it.
        position = pos + std::uint64_t(*blocks) * kBlockSize;
        // This word may be no known signature at all; the caller must cope with any value.
        return file.word(position);
    }
}

std::optional<std::uint32_t> SeekNextRecord(CacheIndexFile &file, std::uint64_t &position)
{
    for (;;) {
        const auto word = file.word(position);
        if (!word)
            return std::nullopt;
        if (isSignature(*word))
            return word;
        // Unknown blocks are skipped whole, so a signature counts only at a block boundary
        // relative to the starting position.
        position += kBlockSize;
        if (position >= file.size())
            return std::nullopt;
    }
}

std::optional<std::vector<unsigned char>> ReadRecord(CacheIndexFile &file, std::uint64_t &position, bool wantBytes)
{
    const auto blocks = file.word(position + 4);
    if (!blocks)
        return std::nullopt;
    if (*blocks == 0) {
        // Stepping over nothing would visit this record forever.
        position += kBlockSize;
        return std::vector<unsigned char>();
    }
    const std::uint64_t length = std::uint64_t(*blocks) * kBlockSize;
    // Checking the length before the resize keeps a damaged block count from asking for more
    // memory than the file has bytes. On failure position is left where it was.
    if (length > file.size() - std::min(position, file.size()))
        return std::nullopt;
    std::vector<unsigned char> record;
    if (wantBytes) {
        record.resize(std::size_t(length));
        if (!file.read(position, record.data(), record.size()))
            return std::nullopt;
    }
    position += length;
    return record;
}

std::string FindUrlCacheEntry(const char *indexFile, const char *url)
{
    if (!indexFile || !url)
        return {};
    CacheIndexFile file(indexFile);
    if (!file.isOpen())
        return {};
    const auto count = file.halfWord(kFolderCountOffset);
    // Without folders no entry could be resolved to a name, so the walk is not started.
    if (!count || *count == 0)
        return {};
    const std::vector<CacheFolder> folders = ReadCacheFolderTable(*count, file);
    const std::size_t urlLength = std::strlen(url);

    std::uint64_t position = 0;
    auto sig = SeekFirstRecord(file, position);
    while (sig) {
        if (*sig == kUrl) {
            // Most records are looked at in place; only a record that may match is copied and converted.
            const auto blocks = file.word(position + 4);
            if (blocks && *blocks > 0) {
                const std::uint64_t length = std::uint64_t(*blocks) * kBlockSize;
                // view gives nothing for records over 256 blocks (32768 bytes); those fall through
                // to ReadRecord below. The limit on length keeps the cast exact where size_t has
                // 32 bits.
                const unsigned char *bytes = length <= 0xFFFFFFFFu ? file.view(position, std::size_t(length)) : nullptr;
                // The pointer is used up here, before the next call on file can refill the window
                // under it.
                if (bytes && !textBeginsWith(bytes, std::size_t(length), url, urlLength)) {
                    position += length;
                    sig = SeekNextRecord(file, position);
                    continue;
                }
            }
            auto record = ReadRecord(file, position, true);
            if (!record)
                break;
            // This must come before entryText, or the first zero between two fields would end the
            // text there.
            convertSeparators(*record);
            std::string text = entryText(*record);
            // The prefix is tested again because records that view could not give arrive here
            // unchecked. An empty url matches any text, even that of an empty record, hence the
            // size check before the folder byte is read.
            if (text.size() >= urlLength && std::memcmp(text.data(), url, urlLength) == 0) {
                // An entry that names no folder of the table cannot lead to a file; look further.
                const std::string *folder = record->size() > kFolderIndexOffset
                                                ? GetCacheFolderName(folders, (*record)[kFolderIndexOffset])
                                                : nullptr;
                if (folder)
                    return *folder + '\n' + text;
            }
        } else if (*sig == kHash || *sig == kLeak || *sig == kRedirect) {
            // No bytes are needed, but the call still moves position past the record.
            if (!ReadRecord(file, position, false))
                break;
        }
        // If SeekFirstRecord gave an unknown word, neither branch has moved position; this call
        // then skips forward from that same block.
        sig = SeekNextRecord(file, position);
    }
    return {};
}

} // namespace pellocart
