#include "code_countdown.h"

namespace tavrel::auth {

namespace {
constexpr int kCountdownSeconds = 60;
}

void CodeCountdown::start(Clock& clock)
{
    m_canSend = false;
    m_seconds = kCountdownSeconds;
    m_tick.reset();
    m_changed();
    m_tick = clock.schedule(Millis(1000), [this, &clock] { tick(clock); });
}

void CodeCountdown::tick(Clock& clock)
{
    if (m_end == CountdownEnd::zeroIdle && m_seconds <= 1) {
        // The button never shows 0: after 1 it is idle again, 60 s after the send.
        m_seconds = 0;
        m_canSend = true;
        m_tick.reset();
        m_changed();
        return;
    }
    // 0 stays on the button for one tick: enabled again about 61 s after the send.
    if (m_seconds < 1) {
        m_canSend = true;
        m_tick.reset();
        m_changed();
        return;
    }
    --m_seconds;
    m_changed();
    m_tick = clock.schedule(Millis(1000), [this, &clock] { tick(clock); });
}

QString CodeCountdown::label() const
{
    return m_canSend ? QStringLiteral("获取验证码") : QString::number(m_seconds) + QStringLiteral("秒后");
}

} // namespace tavrel::auth
