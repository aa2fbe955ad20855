#pragma once

#include <QStringList>
#include <QtGlobal>
#include <mutex>

namespace tavrel::test {

/// Collects every warning and critical message while it lives, from any thread.
class WarningCapture {
public:
    WarningCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&WarningCapture::handle);
    }
    ~WarningCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList messages;
    /// `messages` as they are now, while other threads may still add to them.
    QStringList snapshot() const
    {
        const std::lock_guard hold(s_lock);
        return messages;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_current && (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)) {
            const std::lock_guard hold(s_lock);
            s_current->messages << message;
        }
        if (s_current && s_current->m_previous) s_current->m_previous(type, context, message);
    }
    static inline WarningCapture* s_current = nullptr;
    static inline std::mutex s_lock;
    QtMessageHandler m_previous = nullptr;
};

} // namespace tavrel::test
