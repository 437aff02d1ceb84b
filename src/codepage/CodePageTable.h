#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// Correspondence of the double-byte Chinese code sets Big5 (traditional) and GB2312 (simplified).
// Codes are 16-bit numbers with their first byte in the high 8 bits.
namespace zam {

// Big5: lead bytes 0xA1..0xFE, each with trail bytes 0x40..0x7E then 0xA1..0xFE.
inline constexpr std::size_t kBig5ToGbSize = 94 * 157;
// GB2312: first bytes 0xA1..0xF7, each with second bytes 0xA1..0xFE.
inline constexpr std::size_t kGbToBig5Size = 87 * 94;
// An entry of two blanks: the character has no counterpart (or the code is undefined).
inline constexpr std::uint16_t kNoCounterpart = 0x2020;

// Program-wide tables, indexed by big5Index() and gbIndex(). They are filled while the program's modules initialise,
// before main() runs; InitCodePageTables() does the same and may be called any number of times.
extern const std::array<std::uint16_t, kBig5ToGbSize> &Big5ToGbTable;
extern const std::array<std::uint16_t, kGbToBig5Size> &GbToBig5Table;

void InitCodePageTables();

// Index of a code in its table; nothing for codes outside the table's ranges.
std::optional<std::size_t> big5Index(std::uint16_t code);
std::optional<std::size_t> gbIndex(std::uint16_t code);

// The counterpart of a double-byte character in the other code set; nothing when the code lies outside the table's
// ranges or the table gives no counterpart.
std::optional<std::uint16_t> big5ToGb(std::uint16_t code);
std::optional<std::uint16_t> gbToBig5(std::uint16_t code);

} // namespace zam
