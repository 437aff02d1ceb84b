#pragma once

#include <cstdint>

// The generated correspondence data (CodePageData.cpp); read it through CodePageTable.h.
namespace zam::codepage_data {

extern const std::uint16_t kBig5ToGb[14758];
extern const std::uint16_t kGbToBig5[8178];

} // namespace zam::codepage_data
