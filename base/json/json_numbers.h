#pragma once

#include <QtGlobal>
#include <string_view>

#include "base/json/json_reader.h"

namespace tavrel::json {

/// A number member read as an integer, a fraction cut towards zero (the service sends ids as
/// 12.0 at times); a missing or null member gives 0. Anything but a number, or a number beyond
/// what a 64-bit integer holds exactly, fails with a JsonError naming the member.
qint64 truncatedInteger(const Reader& r, std::string_view key);

} // namespace tavrel::json
