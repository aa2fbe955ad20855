#include "share_service.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cxxabi.h>
#include <typeinfo>

#include "base/async/async_value.h"
#include "app/core/toast/toast.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel {

namespace platform {
QCoro::Task<> QtClipboard::setText(QString text)
{
    auto* clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw PlatformError("clipboard-unavailable", "no clipboard on this display");
    clipboard->setText(text);
    // A clipboard owned by another program may refuse the text without a word.
    if (clipboard->text() != text) throw PlatformError("clipboard-refused", "the clipboard did not take the text");
    co_return;
}
} // namespace platform

namespace {
std::shared_ptr<platform::Clipboard>& clipboardSlot()
{
    static std::shared_ptr<platform::Clipboard> clipboard = std::make_shared<platform::QtClipboard>();
    return clipboard;
}

QString typeName(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const platform::PlatformError&) {
        return "PlatformException";
    } catch (const std::exception& e) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        QString name = status == 0 ? QString::fromLatin1(demangled) : QString::fromLatin1(typeid(e).name());
        std::free(demangled);
        return name;
    } catch (...) {
        rethrowIfAbandoned();
        return "Object";
    }
}
} // namespace

QString buildSharePayload(const QString& text, const QString& link)
{
    const QString t = text.trimmed();
    const QString l = link.trimmed();
    if (l.isEmpty() || t.contains(l)) return t;
    if (t.isEmpty()) return l;
    return t + "\n" + l;
}

QString shareFailureLog(const QString& channel, const std::exception_ptr& error)
{
    QString line = "[Share] " + channel + " failed: platform=windows type=" + typeName(error);
    try {
        std::rethrow_exception(error);
    } catch (const platform::PlatformError& e) {
        const QString message = QString::fromStdString(e.what());
        const QString cause = message.contains("sharePositionOrigin") ? "invalid-origin"
            : message.contains("root view controller")                ? "missing-presenter"
                                                                      : "platform-error";
        line += " code=" + e.code() + " cause=" + cause;
    } catch (...) {
        rethrowIfAbandoned();
        // Not a platform error: the line already names its type.
    }
    return line;
}

void ShareService::setClipboard(std::shared_ptr<platform::Clipboard> clipboard)
{
    clipboardSlot() = std::move(clipboard);
}

platform::Clipboard& ShareService::clipboard()
{
    return *clipboardSlot();
}

QCoro::Task<> ShareService::shareToFriends(QPointer<QObject> context, QString text, QString link)
{
    bool copied = false;
    std::exception_ptr failure;
    try {
        co_await clipboard().setText(buildSharePayload(text, link));
        copied = true;
        if (context) Toast::success(QStringLiteral("分享内容已复制到剪贴板"));
    } catch (...) {
        rethrowIfAbandoned();
        failure = std::current_exception();
    }
    if (!failure) co_return;
    if (!copied) {
        logging::Logger::app().error(shareFailureLog("clipboard", failure), describeError(failure));
        if (context) Toast::error(QStringLiteral("复制失败，请重试"));
    } else if (context) {
        Toast::error(QStringLiteral("分享失败，但链接已复制到剪贴板"));
    }
}

QCoro::Task<bool> ShareService::copy(QString text, QPointer<QObject> context, std::function<void(bool)> report,
                                     QString who)
{
    bool copied = false;
    try {
        auto write = clipboard().setText(std::move(text));
        co_await std::move(write);
        copied = true;
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::named(who.toStdString())
            .warning(shareFailureLog(QStringLiteral("clipboard"), std::current_exception()));
    }
    if (context && report) report(copied);
    co_return copied;
}

QCoro::Task<bool> ShareService::copyWithToast(QString text, QPointer<QObject> context, QString done, QString who)
{
    const std::function<void(bool)> report = [done](bool copied) {
        if (copied) Toast::success(done);
        else Toast::error(kCopyFailedMessage);
    };
    auto copying = copy(std::move(text), std::move(context), report, std::move(who));
    co_return co_await std::move(copying);
}

QCoro::Task<bool> ShareService::shareTextFromBridge(QPointer<QObject>, QString, QString text)
{
    try {
        co_await clipboard().setText(text);
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::app().error(shareFailureLog("clipboard", std::current_exception()),
                                     describeError(std::current_exception()));
        throw;
    }
    co_return true;
}

} // namespace tavrel
