#include "receive_port.h"

#include <QMetaObject>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace tavrel::engine {

namespace {

/// The open ports by number. A port is removed (under the lock) before it is destroyed, so a
/// library thread that finds one here may queue a delivery to it; Qt drops deliveries that
/// are still queued when the port goes.
class PortRegistry {
public:
    static PortRegistry& instance()
    {
        static PortRegistry* registry = new PortRegistry; // library threads may post during exit
        return *registry;
    }

    long long add(ReceivePort* port)
    {
        std::lock_guard lock(m_mutex);
        const long long number = ++m_last;
        m_ports.emplace(number, port);
        return number;
    }
    void remove(long long number)
    {
        std::lock_guard lock(m_mutex);
        m_ports.erase(number);
    }
    int post(long long number, PortMessage message)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_ports.find(number);
        if (it == m_ports.end()) return 0;
        ReceivePort* port = it->second;
        QMetaObject::invokeMethod(
            port, [port, message = std::move(message)]() { port->receive(message); }, Qt::QueuedConnection);
        return 1;
    }

private:
    std::mutex m_mutex;
    long long m_last = 0;
    std::unordered_map<long long, ReceivePort*> m_ports;
};

int postText(void*, long long port, const char* utf8, size_t length)
{
    if (!utf8 && length) return 0;
    return PortRegistry::instance().post(port, PortMessage{true, std::string(utf8 ? utf8 : "", length)});
}

int postNonText(void*, long long port)
{
    return PortRegistry::instance().post(port, PortMessage{false, {}});
}

LibcorePostingApi g_postingApi{1, nullptr, &postText, &postNonText};

} // namespace

QString PortMessage::describe() const
{
    return isText ? QString::fromUtf8(text.data(), qsizetype(text.size()))
                  : QStringLiteral("<message that is not a text>");
}

ReceivePort::ReceivePort(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_number(PortRegistry::instance().add(this))
{ }

ReceivePort::~ReceivePort()
{
    close();
}

void ReceivePort::listen(std::function<void(const PortMessage&)> handler)
{
    m_handler = std::move(handler);
    while (!m_waiting.empty() && m_handler && !m_closed) {
        const PortMessage next = std::move(m_waiting.front());
        m_waiting.pop_front();
        auto fn = m_handler; // the handler may close the port or replace itself
        fn(next);
    }
}

void ReceivePort::close()
{
    if (m_closed) return;
    m_closed = true;
    PortRegistry::instance().remove(m_number);
    m_waiting.clear();
    m_handler = nullptr;
}

void ReceivePort::receive(const PortMessage& message)
{
    if (m_closed) return;
    if (!m_handler) {
        m_waiting.push_back(message);
        if (m_waiting.size() > kMaxWaiting) m_waiting.pop_front();
        return;
    }
    auto fn = m_handler;
    fn(message);
}

LibcorePostingApi* ReceivePort::postingApi()
{
    return &g_postingApi;
}

} // namespace tavrel::engine
