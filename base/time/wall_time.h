#pragma once

#include <QtGlobal>
#include <chrono>
#include <limits>
#include <optional>

namespace tavrel {

/// The point in time `ms` milliseconds after the epoch, or nothing where a system-clock time
/// cannot hold it (it counts nanoseconds in 64 bits: about the years 1678 to 2262). Times read
/// from stored or received text go through this, so a date far out is unreadable rather than
/// an overflow.
inline std::optional<std::chrono::system_clock::time_point> wallTimeFromMs(qint64 ms)
{
    // A second of margin, so that adding a fraction below it cannot overflow either.
    constexpr qint64 kMaxMs = std::numeric_limits<qint64>::max() / 1'000'000 - 1000;
    if (ms > kMaxMs || ms < -kMaxMs) return std::nullopt;
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

} // namespace tavrel
