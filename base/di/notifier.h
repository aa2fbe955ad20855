#pragma once

#include <QObject>
#include <QPointer>
#include <utility>

#include <qcoro/qcorotask.h>

#include "base/async/async_value.h"
#include "base/async/latch.h"

namespace tavrel::di {

class Container;
class Element;

/// Non-template base so every notifier shares one change signal.
class NotifierBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    /// The state value was replaced by a different one.
    void changed();
};

/// Holds one immutable state value; setState() emits only when the value differs.
template <class S>
class Notifier : public NotifierBase {
public:
    using State = S;
    explicit Notifier(S initial = S{}) : m_state(std::move(initial)) { }

    const S& state() const { return m_state; }

    void setState(S next)
    {
        if (next == m_state) return;
        m_state = std::move(next);
        emit changed();
    }

private:
    S m_state;
};

/// A notifier whose value is computed asynchronously by build(); state is loading, data or error.
template <class T>
class AsyncNotifier : public Notifier<AsyncValue<T>> {
public:
    using Value = T;

    /// Runs build() once and publishes its outcome. Called by the container right after creation.
    void start() { run(QPointer<AsyncNotifier>(this)); }

protected:
    virtual QCoro::Task<T> build() = 0;

private:
    static QCoro::Task<> run(QPointer<AsyncNotifier> self)
    {
        AsyncValue<T> outcome;
        try {
            outcome = AsyncValue<T>::data(co_await self->build());
        } catch (...) {
            rethrowIfAbandoned();
            outcome = AsyncValue<T>::error(std::current_exception());
        }
        if (self) self->setState(std::move(outcome));
    }
};

} // namespace tavrel::di
