#include "json_numbers.h"

#include <cmath>
#include <limits>

namespace tavrel::json {

qint64 truncatedInteger(const Reader& r, std::string_view key)
{
    if (!r.has(key)) return 0;
    const Json& v = r.raw().at(std::string(key));
    const std::string where = (r.path().empty() ? std::string() : r.path() + ".") + std::string(key);
    if (v.is_number_integer()) {
        if (v.is_number_unsigned() && v.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            throw JsonError(where + ": number out of range");
        return v.get<qint64>();
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Beyond 2^53 a double no longer holds whole numbers exactly.
        if (std::isfinite(d) && std::fabs(d) < 9.0e15) return qint64(std::trunc(d));
        throw JsonError(where + ": number out of range");
    }
    throw JsonError(where + ": expected number, got " + v.type_name());
}

} // namespace tavrel::json
