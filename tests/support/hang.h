#pragma once

#include <QObject>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/async/latch.h"

namespace tavrel::test {

/// What a fake awaits to never answer while it lives. When it goes, the wait ends, so the
/// coroutine suspended in it runs to its end and its frame (with the frames awaiting it) is
/// freed instead of being left behind when the test ends. The waiting code touches nothing of
/// the fake after the wait.
class Hang {
public:
    /// Ends with the Hang itself (a member of a fake that is not a QObject).
    Hang() = default;
    /// Ends when `owner` is destroyed, once the guards on it are cleared: an asynchronous
    /// notifier's build then ends without publishing into the half-destroyed notifier.
    explicit Hang(QObject* owner) : m_endsWithItself(false)
    {
        QObject::connect(owner, &QObject::destroyed, [latch = m_latch] { latch->fire(); });
    }
    Hang(const Hang&) = delete;
    Hang& operator=(const Hang&) = delete;
    ~Hang()
    {
        if (m_endsWithItself) m_latch->fire();
    }

    /// Suspends until the Hang (or its owner) goes.
    QCoro::Task<> wait()
    {
        const auto latch = m_latch; // the Hang may be gone when this resumes
        co_await latch->wait();
    }

private:
    std::shared_ptr<Latch> m_latch = std::make_shared<Latch>();
    bool m_endsWithItself = true;
};

} // namespace tavrel::test
