/*
 * Converts double-byte characters between Big5 and GB2312 by direct array lookup. A code is
 * range-checked and packed into a gapless index, and the entry found there is returned unless it
 * is the blank marker. The storage is filled once from the generated arrays and shown to the rest
 * of the program through const references. Both lookups make sure of the filling first, so they
 * also work from another module's static initialiser.
 */
#include "codepage/CodePageTable.h"

#include "codepage/CodePageData.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace zam {

namespace {

std::array<std::uint16_t, kBig5ToGbSize> big5ToGbStorage;
std::array<std::uint16_t, kGbToBig5Size> gbToBig5Storage;
// Constant-initialised, so call_once can rely on it even during start-up.
std::once_flag filled;

static_assert(std::size(codepage_data::kBig5ToGb) == kBig5ToGbSize);
static_assert(std::size(codepage_data::kGbToBig5) == kGbToBig5Size);

// Fills the tables while the modules initialise, so that nothing can read them empty. The generated arrays are
// constant-initialised, hence ready before any dynamic initialiser runs.
[[maybe_unused]] const bool filledAtLoad = (InitCodePageTables(), true);

} // namespace

const std::array<std::uint16_t, kBig5ToGbSize> &Big5ToGbTable = big5ToGbStorage;
const std::array<std::uint16_t, kGbToBig5Size> &GbToBig5Table = gbToBig5Storage;

void InitCodePageTables()
{
    std::call_once(filled, [] {
        std::copy(std::begin(codepage_data::kBig5ToGb), std::end(codepage_data::kBig5ToGb), big5ToGbStorage.begin());
        std::copy(std::begin(codepage_data::kGbToBig5), std::end(codepage_data::kGbToBig5), gbToBig5Storage.begin());
    });
}

std::optional<std::size_t> big5Index(std::uint16_t code)
{
    const unsigned lead = code >> 8;
    const unsigned trail = code & 0xFF;
    if (lead < 0xA1 || lead > 0xFE)
        return std::nullopt;
    // A row has 157 cells: 63 for trails 0x40..0x7E, then 94 for 0xA1..0xFE. Code 0xA4A4 gives 3 *
    // 157 + 63 + 3 = 537.
    const std::size_t row = (lead - 0xA1) * 157;
    if (trail >= 0x40 && trail <= 0x7E)
        return row + (trail - 0x40);
    if (trail >= 0xA1 && trail <= 0xFE)
        return row + 63 + (trail - 0xA1);
    return std::nullopt;
}

std::optional<std::size_t> gbIndex(std::uint16_t code)
{
    const unsigned first = code >> 8;
    const unsigned second = code & 0xFF;
    if (first < 0xA1 || first > 0xF7 || second < 0xA1 || second > 0xFE)
        return std::nullopt;
    // Code 0xD6D0 gives 53 * 94 + 47 = 5029; the highest code, 0xF7FE, gives 8177, the last entry.
    return (first - 0xA1) * 94 + (second - 0xA1);
}

namespace {

std::optional<std::uint16_t> counterpart(std::uint16_t entry)
{
    if (entry == kNoCounterpart)
        return std::nullopt;
    return entry;
}

} // namespace

std::optional<std::uint16_t> big5ToGb(std::uint16_t code)
{
    const auto index = big5Index(code);
    if (!index)
        return std::nullopt;
    InitCodePageTables();
    return counterpart(big5ToGbStorage[*index]);
}

std::optional<std::uint16_t> gbToBig5(std::uint16_t code)
{
    const auto index = gbIndex(code);
    if (!index)
        return std::nullopt;
    InitCodePageTables();
    return counterpart(gbToBig5Storage[*index]);
}

} // namespace zam
