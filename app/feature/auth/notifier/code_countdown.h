#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "base/time/clock.h"

namespace tavrel::auth {

/// How a send button's wait ends.
enum class CountdownEnd {
    /// 60 down to 0, enabled again on the tick after 0 (about 61 s): sign-in and registration.
    zeroShown,
    /// 60 down to 1, then 0 and enabled, 60 s after the send: recovery and the bind sheet.
    zeroIdle,
};

/// The send button's wait after a code went out: 60 shown right away, one less each second.
/// Its one timer belongs to its owner and ends with it; a new start drops a running count.
class CodeCountdown {
public:
    /// `changed` runs after every change of what the button shows.
    explicit CodeCountdown(std::function<void()> changed, CountdownEnd end = CountdownEnd::zeroShown)
        : m_changed(std::move(changed)), m_end(end), m_seconds(end == CountdownEnd::zeroShown ? 60 : 0)
    { }

    /// Starts again from 60 on `clock`, dropping a countdown that runs.
    void start(Clock& clock);
    bool canSend() const { return m_canSend; }
    int seconds() const { return m_seconds; }
    bool running() const { return m_tick != nullptr; }
    /// "获取验证码", or the seconds followed by "秒后" (the sign-in pages' label).
    QString label() const;

private:
    void tick(Clock& clock);

    std::function<void()> m_changed;
    CountdownEnd m_end;
    bool m_canSend = true;
    int m_seconds;
    std::unique_ptr<TimerHandle> m_tick;
};

} // namespace tavrel::auth
