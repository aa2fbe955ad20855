#pragma once

#include <QString>
#include <optional>

#include "app/core/api/done.h"
#include "base/json/json_reader.h"
#include "app/core/session/user_info.h"

namespace tavrel::auth {

/// Password sign-in body.
struct LoginRequest {
    QString account;
    QString pwd;
    bool operator==(const LoginRequest&) const = default;
    json::Json toJson() const;
};

/// SMS-code sign-in body.
struct SmsLoginRequest {
    QString account;
    QString code;
    bool operator==(const SmsLoginRequest&) const = default;
    json::Json toJson() const;
};

/// Code-send body.
struct SendSmsRequest {
    QString account;
    bool operator==(const SendSmsRequest&) const = default;
    json::Json toJson() const;
};

/// The answer of every sign-in call: the new session's token and the user.
struct LoginResponse {
    QString token;
    std::optional<UserInfo> info;
    bool operator==(const LoginResponse&) const = default;

    static LoginResponse fromJson(const json::Reader& r);
    /// "token", then "user".
    json::Json toJson() const;
};

} // namespace tavrel::auth
