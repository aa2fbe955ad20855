#pragma once

#include <QString>
#include <algorithm>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::engine {

/// An error event of a stream; the stream goes on after it.
struct StreamError {
    std::string message;
    std::optional<std::string> stackTrace;
    bool operator==(const StreamError&) const = default;
};

/// Keeps one listener attached to a stream (and the stream alive); destroying or cancelling it
/// detaches the listener.
class StreamSubscription {
public:
    StreamSubscription() = default;
    explicit StreamSubscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) { }
    StreamSubscription(const StreamSubscription&) = delete;
    StreamSubscription& operator=(const StreamSubscription&) = delete;
    StreamSubscription(StreamSubscription&& o) noexcept : m_cancel(std::exchange(o.m_cancel, nullptr)) { }
    StreamSubscription& operator=(StreamSubscription&& o) noexcept
    {
        if (this != &o) {
            cancel();
            m_cancel = std::exchange(o.m_cancel, nullptr);
        }
        return *this;
    }
    ~StreamSubscription() { cancel(); }

    /// Detaches the listener; a second call does nothing.
    void cancel()
    {
        if (auto fn = std::exchange(m_cancel, nullptr)) fn();
    }
    bool active() const { return bool(m_cancel); }

private:
    std::function<void()> m_cancel;
};

/// Something listeners follow: events are values or errors, delivered on the thread that adds
/// them (the UI loop here). All listeners of one stream share it.
template <class T>
class Stream {
public:
    using Value = T;
    using Event = std::expected<T, StreamError>;
    using Listener = std::function<void(const Event&)>;

    virtual ~Stream() = default;
    /// Attaches `listener`. A latest-value stream hands its latest event to it at once.
    [[nodiscard]] virtual StreamSubscription listen(Listener listener) = 0;
};

/// The producing side: a broadcast stream, optionally remembering its latest event.
/// `onListen` runs when the first listener arrives, `onCancel` when the last one leaves; a
/// latest-value stream hands a new listener its latest event before `onListen` runs.
template <class T>
class StreamController final : public Stream<T>, public std::enable_shared_from_this<StreamController<T>> {
public:
    using typename Stream<T>::Event;
    using typename Stream<T>::Listener;

    struct Hooks {
        std::function<void()> onListen;
        std::function<void()> onCancel;
    };

    /// A plain broadcast stream: listeners see only the events added after they came.
    static std::shared_ptr<StreamController> broadcast(Hooks hooks = {})
    {
        return std::shared_ptr<StreamController>(new StreamController(std::move(hooks), std::nullopt, false));
    }
    /// A latest-value stream seeded with `seed`: every new listener first gets the latest event.
    static std::shared_ptr<StreamController> latest(Event seed, Hooks hooks = {})
    {
        return std::shared_ptr<StreamController>(new StreamController(std::move(hooks), std::move(seed), true));
    }

    StreamSubscription listen(Listener listener) override
    {
        const quint64 id = ++m_nextId;
        m_listeners.push_back({id, std::move(listener)});
        // A subscription keeps its stream alive, so a listener can drop the stream object.
        StreamSubscription subscription([self = this->shared_from_this(), id]() { self->remove(id); });
        // The remembered event goes first: what the first listener's arrival sets loose (a
        // port's queued messages) is newer, and reaches every listener once, after it.
        if (m_keepsLatest && m_latest) {
            const Event latest = *m_latest;
            if (Listener fn = find(id)) fn(latest);
        }
        if (!m_active && !m_listeners.empty()) {
            m_active = true;
            if (m_hooks.onListen) m_hooks.onListen();
        }
        return subscription;
    }

    /// Delivers `event` to every listener present now.
    void add(const Event& event)
    {
        if (m_keepsLatest) m_latest = event;
        const auto listeners = m_listeners;
        for (const auto& [id, fn] : listeners)
            if (contains(id)) fn(event);
    }
    void addValue(T value) { add(Event(std::move(value))); }
    void addError(StreamError error) { add(Event(std::unexpected(std::move(error)))); }

    /// Replaces the hooks; for hooks that need the stream itself.
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    int listenerCount() const { return int(m_listeners.size()); }
    /// The remembered event of a latest-value stream.
    const std::optional<Event>& latestEvent() const { return m_latest; }

private:
    StreamController(Hooks hooks, std::optional<Event> seed, bool keepsLatest)
        : m_hooks(std::move(hooks)), m_latest(std::move(seed)), m_keepsLatest(keepsLatest)
    { }
    bool contains(quint64 id) const
    {
        return std::any_of(m_listeners.begin(), m_listeners.end(), [id](const auto& l) { return l.first == id; });
    }
    Listener find(quint64 id) const
    {
        for (const auto& [lid, fn] : m_listeners)
            if (lid == id) return fn;
        return {};
    }
    void remove(quint64 id)
    {
        const auto before = m_listeners.size();
        std::erase_if(m_listeners, [id](const auto& l) { return l.first == id; });
        if (before != m_listeners.size() && m_listeners.empty() && m_active) {
            m_active = false;
            // Keep ourselves alive: the hook may drop the last owner of this stream.
            auto self = this->shared_from_this();
            if (m_hooks.onCancel) m_hooks.onCancel();
        }
    }

    Hooks m_hooks;
    std::optional<Event> m_latest;
    bool m_keepsLatest;
    /// Between onListen and onCancel: each runs once per stretch with listeners.
    bool m_active = false;
    std::vector<std::pair<quint64, Listener>> m_listeners;
    quint64 m_nextId = 0;
};

namespace detail {
template <class U, class T>
class MappedStream final : public Stream<U> {
public:
    using Fn = std::function<typename Stream<U>::Event(const typename Stream<T>::Event&)>;
    MappedStream(std::shared_ptr<Stream<T>> source, Fn fn) : m_source(std::move(source)), m_fn(std::move(fn)) { }
    StreamSubscription listen(typename Stream<U>::Listener listener) override
    {
        return m_source->listen(
            [fn = m_fn, listener = std::move(listener)](const typename Stream<T>::Event& e) { listener(fn(e)); });
    }

private:
    std::shared_ptr<Stream<T>> m_source;
    Fn m_fn;
};
} // namespace detail

/// A stream that turns every event of `source` with `fn`. Each of its listeners follows the
/// source on its own, so a latest-value source replays to each of them, and the source loses
/// its last listener when the mapped stream does.
template <class U, class T>
std::shared_ptr<Stream<U>> mapStream(std::shared_ptr<Stream<T>> source,
                                     std::function<typename Stream<U>::Event(const typename Stream<T>::Event&)> fn)
{
    return std::make_shared<detail::MappedStream<U, T>>(std::move(source), std::move(fn));
}

} // namespace tavrel::engine
