#include "app/core/widgets/web_view_page_controller.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include "base/platform/url_launcher.h"
#include "app/core/qml/qml_scope.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"
#include "base/time/container_clock.h"

namespace tavrel::widgets {

std::optional<QString> validateAndFormatUrl(const QString& url)
{
    if (url.isEmpty()) return std::nullopt;
    if (url.contains(QStringLiteral("://"))) {
        const QUrl parsed(url, QUrl::StrictMode);
        if (!parsed.isValid()) return std::nullopt;
        const QString scheme = parsed.scheme().toLower();
        if (scheme != u"http" && scheme != u"https") return std::nullopt;
        return url;
    }
    static const QRegularExpression digitsOnly(QStringLiteral("^\\d+$"));
    if (digitsOnly.match(url).hasMatch()) return std::nullopt;
    if (url.contains(u'.')) return QStringLiteral("https://") + url;
    return std::nullopt;
}

void WebViewPageController::setUrl(const QString& url)
{
    if (url == m_url && (m_address || url.isEmpty())) return;
    m_url = url;
    m_address = validateAndFormatUrl(url);
    emit changed();
}

namespace {
QCoro::Task<> launchAddress(QPointer<WebViewPageController> page, std::shared_ptr<platform::UrlLauncher> launcher,
                            QUrl address)
{
    bool opened = false;
    try {
        opened = co_await launcher->launch(address);
    } catch (const std::exception& e) {
        logging::Logger::app().warning(
            QStringLiteral("launching the external page failed: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::app().warning(QStringLiteral("launching the external page failed"));
    }
    if (!opened && page) emit page->openFailed();
}
} // namespace

void WebViewPageController::open()
{
    if (!m_address) return;
    auto* container = qml::containerOf(this);
    if (!container) {
        emit openFailed();
        return;
    }
    std::shared_ptr<platform::UrlLauncher> launcher;
    try {
        launcher = container->read(platform::urlLauncherProvider);
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::named("WebViewPageController").caught(QStringLiteral("no URL launcher"));
    }
    if (!launcher) {
        emit openFailed();
        return;
    }
    auto ticket = m_gate.enter(clockOf(container));
    if (!ticket) return;
    ActionGate::holdDuring(
        std::move(ticket),
        launchAddress(QPointer<WebViewPageController>(this), launcher, QUrl(*m_address, QUrl::StrictMode)));
}

} // namespace tavrel::widgets
