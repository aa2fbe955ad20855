#include "copyable_text_controller.h"

#include "app/core/qml/qml_scope.h"
#include "app/core/share/share_service.h"
#include "app/core/toast/toast.h"
#include "app/feature/face_b/notifier/app_drawer_logic.h"
#include "base/time/container_clock.h"
#include "base/logging/logger.h"

namespace tavrel::face_b {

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
    // "已复制" only once the clipboard holds the text; a failed write says so instead.
    const std::function<void(bool)> report = [this](bool copied) {
        if (!copied) {
            Toast::error(kCopyFailedMessage);
            return;
        }
        setCopied(true);
        m_resets.push_back(clockOf(m_container).schedule(kCopiedMs, [this] { setCopied(false); }));
    };
    ShareService::copy(clipboardText(), this, report, QStringLiteral("CopyableTextController"));
}

void CopyableTextController::setCopied(bool copied)
{
    if (m_copied == copied) return;
    m_copied = copied;
    emit copiedChanged();
}

} // namespace tavrel::face_b
