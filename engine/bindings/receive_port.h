#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>

#include "engine/bindings/singbox_native_library.h"

namespace tavrel::engine {

/// One message the engine library posted: a UTF-8 text, or something that is not a text.
struct PortMessage {
    bool isText = true;
    std::string text;
    bool operator==(const PortMessage&) const = default;
    /// The text, or a placeholder naming a message that is not one.
    QString describe() const;
};

/// A message queue the engine library posts to by number, from its own threads. Messages are
/// delivered on the thread that made the port (the UI loop), in the order they were posted;
/// until a handler is set the newest kMaxWaiting of them wait in the port. A closed port
/// refuses further messages.
class ReceivePort final : public QObject {
    Q_OBJECT
public:
    /// How many undelivered messages a port keeps. Every stream's messages supersede the
    /// earlier ones (statuses, rates, group lists), so the oldest go first.
    static constexpr std::size_t kMaxWaiting = 64;

    /// `name` shows in diagnostics ("service status receiver", "stats", "active groups").
    explicit ReceivePort(QString name, QObject* parent = nullptr);
    ~ReceivePort() override;

    /// The number the library posts to.
    long long number() const { return m_number; }
    const QString& name() const { return m_name; }
    /// Starts delivery to `handler`; messages that arrived earlier go to it first, at once.
    void listen(std::function<void(const PortMessage&)> handler);
    /// Stops delivery for good; later posts to this number are refused.
    void close();
    bool isClosed() const { return m_closed; }
    /// Messages waiting for a handler.
    std::size_t waiting() const { return m_waiting.size(); }

    /// Takes one posted message, on the port's thread: handed on, kept, or dropped when closed.
    /// Keeping it beyond kMaxWaiting drops the oldest waiting message.
    void receive(const PortMessage& message);

    /// The interface handed to the library's setupOnce; valid for the life of the process.
    static LibcorePostingApi* postingApi();

private:
    QString m_name;
    long long m_number;
    bool m_closed = false;
    std::function<void(const PortMessage&)> m_handler;
    std::deque<PortMessage> m_waiting;
};

} // namespace tavrel::engine
