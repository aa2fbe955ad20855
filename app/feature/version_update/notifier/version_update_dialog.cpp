#include "version_update_dialog.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>

#include "base/async/latch.h"
#include "base/platform/url_launcher.h"
#include "app/core/qml/qml_scope.h"
#include "app/core/toast/toast.h"
#include "base/logging/logger.h"
#include "app/feature/version_update/notifier/version_check_status.h"
#include "app/feature/version_update/notifier/version_update_notifier.h"

namespace tavrel::version_update {

namespace {

QString flag(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

QString css(const QColor& c)
{
    return c.alpha() == 255
        ? c.name(QColor::HexRgb)
        : QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// A download address that no browser took is said, as every page that opens one says it: the
// user would otherwise press "立即更新" and see nothing happen.
QCoro::Task<> launchOrTell(std::shared_ptr<platform::UrlLauncher> launcher, QUrl url)
{
    bool opened = false;
    try {
        opened = co_await platform::launchWebUrl(std::move(launcher), std::move(url));
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::named("VersionUpdateDialog").caught(QStringLiteral("opening the download address failed"));
    }
    if (!opened) Toast::error(QStringLiteral("无法打开页面"));
}

} // namespace

bool runsOnLater(DialogClose how)
{
    switch (how) {
    case DialogClose::later:
    case DialogClose::closeButton: return true;
    case DialogClose::barrier:
    case DialogClose::back:
    case DialogClose::updateNow:
    case DialogClose::hostGone: return false;
    }
    return false;
}

DialogText dialogHtml(const QString& text, const QString& fallback, const DialogHtmlStyle& style)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    const QString trimmed = text.trimmed();
    const QString visible = QString(trimmed).remove(tags).trimmed();
    if (trimmed.isEmpty() || visible.isEmpty()) return {false, fallback};
    const QString sheet =
        QStringLiteral("body { margin: 0; color: %1; font-size: %2px; font-weight: %3; line-height: 150%; }"
                       " p { margin-top: 0; margin-bottom: 6px; }"
                       " a { color: %4; }"
                       " strong, b { font-weight: 600; color: %5; }"
                       " h1 { font-size: %6px; color: %5; } h2 { font-size: %7px; color: %5; }"
                       " h3 { font-size: %8px; color: %5; }"
                       " li { color: %1; }"
                       " ul, ol { margin-left: 8px; margin-bottom: 6px; }"
                       " code { font-family: monospace; background-color: %9; }"
                       " blockquote { margin-left: 12px; padding-left: 12px; border-left: 3px solid %4; }")
            .arg(css(style.color))
            .arg(style.size)
            .arg(style.weight)
            .arg(css(style.accentColor), css(style.titleColor))
            .arg(style.size + 4)
            .arg(style.size + 3)
            .arg(style.size + 2)
            .arg(css(style.tintColor));
    return {true,
            QStringLiteral("<html><head><style>") + sheet + QStringLiteral("</style></head><body>") + trimmed
                + QStringLiteral("</body></html>")};
}

VersionUpdateDialogPresenter::~VersionUpdateDialogPresenter()
{
    // The container is going away: the waiting shows end once it is gone, never inside its
    // destruction, when what they would touch is half torn down.
    for (auto& entry : m_queue) {
        if (!entry.done) continue;
        auto done = std::move(entry.done);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done] { done(DialogClose::hostGone); }, Qt::QueuedConnection);
    }
}

void VersionUpdateDialogPresenter::present(VersionUpdateInfo info, std::function<void(DialogClose)> done)
{
    if (!m_host) throw std::runtime_error("no window draws the update dialog");
    m_queue.push_back({m_nextId++, std::move(info), std::move(done)});
    if (m_queue.size() == 1) {
        consoleLine(QStringLiteral("🚨 showDialog builder被调用"));
        emit currentChanged();
    }
}

std::optional<VersionUpdateInfo> VersionUpdateDialogPresenter::current() const
{
    if (m_queue.empty()) return std::nullopt;
    return m_queue.front().info;
}

void VersionUpdateDialogPresenter::act(int id, const QString& action)
{
    if (m_queue.empty() || m_queue.front().id != id) return;
    const VersionUpdateInfo info = m_queue.front().info;
    if (action == QLatin1String("update")) {
        const bool refused = !info.downloadUrl.isEmpty() && !platform::isWebUrl(QUrl(info.downloadUrl));
        if (refused && info.forceUpdate)
            // Nothing could ever be fetched from it: holding the user in a dialog with no way out
            // helps nobody, so it closes as an offered update does.
            logging::Logger::app().warning(
                QStringLiteral(
                    "version update: forced update with an address that is not http or https (scheme \"%1\"); "
                    "closing the dialog")
                    .arg(QUrl(info.downloadUrl).scheme()));
        // Closing comes first, so the browser opens over the window, not under the dialog.
        if (!info.forceUpdate || refused) close(DialogClose::updateNow);
        if (!info.downloadUrl.isEmpty()) openDownload(info.downloadUrl);
        return;
    }
    if (info.forceUpdate) return;
    if (action == QLatin1String("later")) close(DialogClose::later);
    else if (action == QLatin1String("close")) close(DialogClose::closeButton);
    else if (action == QLatin1String("barrier")) close(DialogClose::barrier);
    else if (action == QLatin1String("back")) close(DialogClose::back);
}

void VersionUpdateDialogPresenter::close(DialogClose how)
{
    Entry entry = std::move(m_queue.front());
    m_queue.pop_front();
    if (!m_queue.empty()) consoleLine(QStringLiteral("🚨 showDialog builder被调用"));
    emit currentChanged();
    if (entry.done) entry.done(how);
}

void VersionUpdateDialogPresenter::openDownload(const QString& address)
{
    const QUrl url(address);
    // The address comes from the service: only a web page goes to the browser, never a file
    // or a program's own scheme.
    if (!platform::isWebUrl(url)) {
        Toast::error(platform::refusedUrlMessage());
        return;
    }
    if (!m_container) return;
    launchOrTell(m_container->read(platform::urlLauncherProvider), url);
}

void VersionUpdateDialogPresenter::attachHost(QObject* host)
{
    m_host = host;
    if (!m_queue.empty()) emit currentChanged();
}

void VersionUpdateDialogPresenter::detachHost(QObject* host)
{
    if (m_host != host) return;
    m_host = nullptr;
    // The window that drew them is gone: every dialog ends as closed.
    auto pending = std::exchange(m_queue, {});
    if (!pending.empty()) emit currentChanged();
    for (auto& entry : pending)
        if (entry.done) entry.done(DialogClose::hostGone);
}

const di::Provider<std::shared_ptr<VersionUpdateDialogPresenter>>
    versionUpdateDialogPresenterProvider("versionUpdateDialogPresenterProvider", [](di::Ref& ref) {
        return std::make_shared<VersionUpdateDialogPresenter>(ref.container());
    });

QCoro::Task<> VersionUpdateDialog::show(QPointer<di::Container> container, QPointer<QObject> context,
                                        VersionUpdateInfo updateInfo, std::function<void()> onLater)
{
    QPointer<di::Container> c = container;
    try {
        consoleLine(QStringLiteral("🚨 VersionUpdateDialog.show: 开始显示弹窗"));
        consoleLine(QStringLiteral("🚨 Context是否mounted: ") + flag(bool(context)));
        consoleLine(QStringLiteral("🚨 更新信息: version=%1, force=%2")
                        .arg(updateInfo.latestVersion, flag(updateInfo.forceUpdate)));
        if (!context) {
            consoleLine(QStringLiteral("❌ VersionUpdateDialog.show: Context未mounted，无法显示弹窗"));
            co_return;
        }
        consoleLine(QStringLiteral("🚨 调用showDialog..."));
        // The flag belongs to the container the calling page lives in.
        if (auto* own = qml::containerOf(context.data())) c = own;
        if (!c) throw std::runtime_error("the container is gone");
        c->notifier(versionUpdateDialogVisibleProvider)->set(true);
        // Not held across the wait: the container's end must be able to end the dialog.
        QPointer<VersionUpdateDialogPresenter> presenter = c->read(versionUpdateDialogPresenterProvider).get();
        auto latch = std::make_shared<Latch>();
        auto how = std::make_shared<DialogClose>(DialogClose::hostGone);
        const auto done = [latch, how](DialogClose h) {
            *how = h;
            latch->fire();
        };
        presenter->present(updateInfo, done);
        co_await latch->wait();
        consoleLine(QStringLiteral("🚨 VersionUpdateDialog: 弹窗已关闭"));
        if (runsOnLater(*how) && onLater) onLater();
        // Another dialog may be waiting for its turn: the flag stays up for it.
        if (c) c->notifier(versionUpdateDialogVisibleProvider)->set(presenter && presenter->busy());
    } catch (...) {
        rethrowIfAbandoned();
        if (context && c) c->notifier(versionUpdateDialogVisibleProvider)->set(false);
        consoleLine(QStringLiteral("❌ VersionUpdateDialog.show: 显示弹窗失败 - ")
                    + QString::fromStdString(describeError(std::current_exception())));
        consoleLine(QStringLiteral("📄 错误堆栈: 不可用"));
    }
}

VersionUpdateDialogController::~VersionUpdateDialogController()
{
    if (m_presenter) m_presenter->detachHost(this);
}

QString VersionUpdateDialogController::heading() const
{
    return forceUpdate() ? QStringLiteral("强制更新") : QStringLiteral("版本更新");
}

QString VersionUpdateDialogController::versionBadge() const
{
    const QString version = m_info ? m_info->latestVersion : QString();
    return QStringLiteral("v") + (version.isEmpty() ? QStringLiteral("未知版本") : version);
}

void VersionUpdateDialogController::act(const QString& action)
{
    if (m_presenter) m_presenter->act(m_id, action);
}

QVariantMap VersionUpdateDialogController::html(const QString& text, const QString& fallback,
                                                const QVariantMap& style) const
{
    DialogHtmlStyle s;
    s.color = style.value(QStringLiteral("color")).value<QColor>();
    s.size = style.value(QStringLiteral("size"), 14).toInt();
    s.weight = style.value(QStringLiteral("weight"), 400).toInt();
    s.titleColor = style.value(QStringLiteral("titleColor")).value<QColor>();
    s.accentColor = style.value(QStringLiteral("accentColor")).value<QColor>();
    s.tintColor = style.value(QStringLiteral("tintColor")).value<QColor>();
    const DialogText out = dialogHtml(text, fallback, s);
    return {{QStringLiteral("rich"), out.rich}, {QStringLiteral("text"), out.text}};
}

void VersionUpdateDialogController::componentComplete()
{
    auto* c = qml::containerOf(this);
    if (!c) {
        qWarning("VersionUpdateDialogController: the QML engine has no container");
        return;
    }
    m_presenter = c->read(versionUpdateDialogPresenterProvider);
    connect(m_presenter.get(), &VersionUpdateDialogPresenter::currentChanged, this,
            &VersionUpdateDialogController::sync);
    m_presenter->attachHost(this);
    sync();
}

void VersionUpdateDialogController::sync()
{
    if (!m_presenter) return;
    auto info = m_presenter->current();
    const int id = m_presenter->currentId();
    if (info == m_info && id == m_id) return;
    m_info = std::move(info);
    m_id = id;
    emit changed();
}

} // namespace tavrel::version_update
