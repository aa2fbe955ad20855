#pragma once
// The message-posting interface that the client hands to setupOnce. It lives here, privately,
// because the client defines its own copy from the README: the product never includes
// stand-in headers.
#include <cstddef>
#include <cstdint>

extern "C" {
struct LibcorePostingApi {
    int32_t version; // 1
    void* context;
    // Non-zero when the message was queued. The text is only valid during the call.
    int (*post)(void* context, long long port, const char* utf8, size_t length);
    // Posts a message that is not a text, so the client's error path can be exercised. May be null.
    int (*postNonText)(void* context, long long port);
};
}

inline constexpr int32_t kLibcorePostingApiVersion = 1;
