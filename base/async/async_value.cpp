#include "async_value.h"

#include <stdexcept>
#include "base/async/latch.h"

namespace tavrel {

std::string describeError(const std::exception_ptr& error)
{
    if (!error) return "null";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        rethrowIfAbandoned();
        return "unknown error";
    }
}

} // namespace tavrel
