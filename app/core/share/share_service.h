#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/platform/clipboard.h"

namespace tavrel {

/// What every copy action says when the clipboard does not hold the text afterwards.
inline const QString kCopyFailedMessage = QStringLiteral("复制失败");

/// How a shared text reached its target; on the desktop always the clipboard.
enum class ShareDelivery { clipboard };

/// The text to share: the trimmed text, the link on a line of its own when the text lacks it.
QString buildSharePayload(const QString& text, const QString& link);

/// Sharing on the desktop: the text goes to the clipboard and the user is told.
/// `context` is the screen that asked; once it is gone no toast is shown.
class ShareService {
public:
    static QCoro::Task<> shareToFriends(QPointer<QObject> context, QString text, QString link);
    /// A hosted page's share request; true when the clipboard took the text. Failures are logged and raised.
    static QCoro::Task<bool> shareTextFromBridge(QPointer<QObject> context, QString subject, QString text);

    /// The one copy action: writes `text` to the clipboard, then, while `context` lives, tells
    /// `report` whether the clipboard holds it (a refused or failed write is logged as `who`'s).
    /// Nothing is reported before the write has ended.
    static QCoro::Task<bool> copy(QString text, QPointer<QObject> context, std::function<void(bool)> report,
                                  QString who);
    /// `copy`, told as a toast: `done` once the clipboard holds the text, else `kCopyFailedMessage`.
    static QCoro::Task<bool> copyWithToast(QString text, QPointer<QObject> context, QString done, QString who);

    /// Tests and the host replace the clipboard.
    static void setClipboard(std::shared_ptr<platform::Clipboard> clipboard);
    static platform::Clipboard& clipboard();
};

/// The failure line for a share that failed on `channel`.
QString shareFailureLog(const QString& channel, const std::exception_ptr& error);

} // namespace tavrel
