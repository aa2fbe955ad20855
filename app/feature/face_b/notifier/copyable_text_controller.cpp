#include "copyable_text_controller.h"

#include "app/core/qml/qml_scope.h"
#include "app/core/share/share_service.h"
#include "app/feature/face_b/notifier/app_drawer_logic.h"
#include "base/time/container_clock.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::face_b {

namespace {
/// The write is not awaited by the view and its failure is not reported.
QCoro::Task<> writeQuietly(QString text)
{
    try {
        auto write = ShareService::clipboard().setText(std::move(text));
        co_await std::move(write);
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::named("CopyableTextController").caught(QStringLiteral("copy failed"));
    }
}
} // namespace

void CopyableTextController::setText(const QString& text)
{
    if (m_text == text) return;
    m_text = text;
    emit textChanged();
}

void CopyableTextController::setUserId(bool userId)
{
    if (m_userId == userId) return;
    m_userId = userId;
    emit textChanged();
}

QString CopyableTextController::clipboardText() const
{
    return m_userId ? bareUserId(m_text) : m_text;
}

void CopyableTextController::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
}

void CopyableTextController::copy()
{
    writeQuietly(clipboardText());
    setCopied(true);
    m_resets.push_back(clockOf(m_container).schedule(kCopiedMs, [this] { setCopied(false); }));
}

void CopyableTextController::setCopied(bool copied)
{
    if (m_copied == copied) return;
    m_copied = copied;
    emit copiedChanged();
}

} // namespace tavrel::face_b
