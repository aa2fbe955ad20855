#pragma once

#include <QString>
#include <memory>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace tavrel::platform {

/// A failure reported by a platform service, with its code.
class PlatformError : public std::runtime_error {
public:
    PlatformError(QString code, const QString& message)
        : std::runtime_error(message.toStdString()), m_code(std::move(code))
    { }
    const QString& code() const { return m_code; }

private:
    QString m_code;
};

/// The system clipboard; a failed write raises.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual QCoro::Task<> setText(QString text) = 0;
};

/// The desktop clipboard through the GUI toolkit.
class QtClipboard final : public Clipboard {
public:
    QCoro::Task<> setText(QString text) override;
};

} // namespace tavrel::platform
