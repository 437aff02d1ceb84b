#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellocart {

class CacheIndexFile;

// One entry of the folder table: the cache folder's name (at most 8 characters) and a value kept beside it.
struct CacheFolder
{
    std::string name;
    std::uint32_t value = 0;
};

// Reads count entries of the folder table at offset 80; entries that would reach past the end of the file are left
// out, so the table may come back shorter than count.
std::vector<CacheFolder> ReadCacheFolderTable(std::uint16_t count, CacheIndexFile &file);

// The name of folder index, or nothing when the index lies outside the table.
const std::string *GetCacheFolderName(const std::vector<CacheFolder> &table, std::size_t index);

// Finds the first hash record and moves position past it; gives the word found there, nothing at the end of file.
std::optional<std::uint32_t> SeekFirstRecord(CacheIndexFile &file, std::uint64_t &position);

// Gives the signature of the record at position or, skipping 128-byte blocks of no known kind, of the next one.
std::optional<std::uint32_t> SeekNextRecord(CacheIndexFile &file, std::uint64_t &position);

// Reads the record at position and moves position past it. A record whose block count is 0 is taken as one broken
// block: it comes back empty. Nothing when the record reaches past the end of the file, which ends the walk.
// With wantBytes false the record is only stepped over.
std::optional<std::vector<unsigned char>> ReadRecord(CacheIndexFile &file, std::uint64_t &position, bool wantBytes);

// The folder name, a line feed and the entry's text of the first "URL " record whose text begins with url; "" when
// there is none or the file cannot be read.
std::string FindUrlCacheEntry(const char *indexFile, const char *url);

} // namespace pellocart
