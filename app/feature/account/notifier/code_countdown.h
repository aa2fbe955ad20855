#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "base/time/clock.h"

namespace tavrel::auth {

/// The send button's wait after a code went out on the sign-in and registration pages: 60
/// shown right away, one less each second down to 0, enabled again on the tick after 0 (about
/// 61 s). Its timer belongs to its owner and ends with it.
class CodeCountdown {
public:
    /// `changed` runs after every change of what the button shows.
    explicit CodeCountdown(std::function<void()> changed) : m_changed(std::move(changed)) { }

    /// Starts again from 60 on `clock`, dropping a countdown that runs.
    void start(Clock& clock);
    bool canSend() const { return m_canSend; }
    int seconds() const { return m_seconds; }
    /// "获取验证码", or the seconds followed by "秒后".
    QString label() const;

private:
    void tick(Clock& clock);

    std::function<void()> m_changed;
    bool m_canSend = true;
    int m_seconds = 60;
    std::unique_ptr<TimerHandle> m_tick;
};

} // namespace tavrel::auth
