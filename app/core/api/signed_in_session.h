#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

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

/// Whether the signed-in session is ending: from the first step of every way it ends (the
/// user's sign-out once confirmed, an expired sign-in, the account's closing, the sign-out
/// after a new password) until its token is gone or the ending is called off. Meanwhile the API
/// client sends no request signed with the token but those reporting an end, and the
/// connection starts nothing: what the page beneath still offers leads nowhere.
class SessionEnding : public std::enable_shared_from_this<SessionEnding> {
public:
    /// Keeps the session ending while it lives; the last one let go ends the ending.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept : m_owner(std::exchange(other.m_owner, {})) { }
        Hold& operator=(Hold&& other) noexcept
        {
            if (this != &other) {
                release();
                m_owner = std::exchange(other.m_owner, {});
            }
            return *this;
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { release(); }
        /// Lets go now (the ending was called off, or its token is gone).
        void release()
        {
            if (const auto owner = std::exchange(m_owner, {}).lock())
                if (--owner->m_holds == 0) owner->changed();
        }

    private:
        friend class SessionEnding;
        explicit Hold(std::weak_ptr<SessionEnding> owner) : m_owner(std::move(owner)) { }
        std::weak_ptr<SessionEnding> m_owner;
    };

    /// The session begins to end (again, for a second way that overlaps the first).
    Hold begin()
    {
        if (++m_holds == 1) changed();
        return Hold(weak_from_this());
    }
    /// Whether any way of ending the session is under way.
    bool active() const { return m_holds > 0; }

    /// Calls `watcher` each time `active()` turns, for as long as the returned token is kept.
    std::shared_ptr<const std::function<void()>> watch(std::function<void()> watcher)
    {
        auto kept = std::make_shared<const std::function<void()>>(std::move(watcher));
        m_watchers.push_back(kept);
        return kept;
    }

private:
    void changed()
    {
        std::erase_if(m_watchers, [](const auto& w) { return w.expired(); });
        const auto watchers = m_watchers; // one may stop watching while it is told
        for (const auto& w : watchers)
            if (const auto watcher = w.lock()) (*watcher)();
    }

    int m_holds = 0;
    std::vector<std::weak_ptr<const std::function<void()>>> m_watchers;
};
/// One for the whole run.
extern const di::Provider<std::shared_ptr<SessionEnding>> sessionEndingProvider;

} // namespace api
} // namespace tavrel
