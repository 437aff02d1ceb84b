#pragma once

#include "client/protocol/MessageFrame.h"

#include <optional>

namespace zam::transfer {

// Runs a frame parser; a payload that ends before its fields do gives nothing instead of an exception.
template <typename Parse> auto parsed(Parse &&parse) -> std::optional<decltype(parse())>
{
    try {
        return parse();
    } catch (const FrameTruncated &) {
        return std::nullopt;
    }
}

} // namespace zam::transfer
