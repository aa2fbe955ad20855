#pragma once

namespace tavrel::api {

/// The success value of calls whose answer carries nothing of use. Its own type, not
/// std::monostate: a coroutine's result variant would take a monostate for "no result yet".
struct Done {
    bool operator==(const Done&) const = default;
};

} // namespace tavrel::api
