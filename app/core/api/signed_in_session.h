#pragma once

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

// What the API client needs of the signed-in session, which sits above it: declared here,
// defined by the session (app/core/session/).

namespace tavrel {

/// The token the API client sends: the stored token, or an empty text.
extern const di::Provider<QString> currentTokenProvider;

namespace api {

/// Ends the sign-in on this device after the service answered that it expired, by the same
/// steps as the user's own sign-out, and tells a user who was signed in why (`message`, or the
/// client's own text when it is blank).
using SignOutAfterExpiry = std::function<QCoro::Task<>(QString message)>;
/// Defined beside the user's sign-out (app/core/session/sign_out.cpp).
extern const di::Provider<SignOutAfterExpiry> signOutAfterExpiryProvider;

} // namespace api
} // namespace tavrel
