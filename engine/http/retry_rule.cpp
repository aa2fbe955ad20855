#include "retry_rule.h"

#include <algorithm>
#include <array>

namespace tavrel::engine::http {

bool isRetryableStatus(int status)
{
    static constexpr std::array kStatuses{408, 429, 440, 460, 499, 500, 502, 503, 504,
                                          520, 521, 522, 523, 524, 525, 527, 598, 599};
    return std::find(kStatuses.begin(), kStatuses.end(), status) != kStatuses.end();
}

} // namespace tavrel::engine::http
