#include "system_tray_plugin.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

namespace tavrel::host {

namespace {
constexpr const char* kChannel = "system_tray";
constexpr const char* kEventsChannel = "system_tray/events";

} // namespace

void SystemTrayPlugin::registerWith(vespral::PluginRegistrar* registrar)
{
    if (!registrar || !registrar->engine()) return;
    new SystemTrayPlugin(registrar->messenger(), registrar->engine()->project().assetsPath, registrar->engine());
}

SystemTrayPlugin::SystemTrayPlugin(vespral::BinaryMessenger* messenger, QString assetsPath, QObject* parent)
    : QObject(parent), m_messenger(messenger), m_assetsPath(std::move(assetsPath))
{
    if (!m_messenger) return;
    QPointer<SystemTrayPlugin> self(this);
    m_messenger->setMethodCallHandler(
        QLatin1String(kChannel),
        [self](const QString& method, const QVariant& arguments, std::function<void(vespral::MethodReply)> reply) {
            if (!self) return reply(vespral::MethodReply::error("unavailable", "the tray is gone"));
            self->handle(method, arguments, std::move(reply));
        });
}

SystemTrayPlugin::~SystemTrayPlugin()
{
    if (m_messenger) m_messenger->setMethodCallHandler(QLatin1String(kChannel), nullptr);
    if (m_icon) m_icon->hide();
}

QSystemTrayIcon* SystemTrayPlugin::ensureIcon()
{
    if (m_icon) return m_icon.get();
    m_icon = std::make_unique<QSystemTrayIcon>();
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        QString name = QStringLiteral("other");
        if (reason == QSystemTrayIcon::Trigger) name = QStringLiteral("leftMouseDown");
        if (reason == QSystemTrayIcon::Context) name = QStringLiteral("rightMouseDown");
        report(QStringLiteral("onTrayEvent"), {{"eventName", name}});
    });
    return m_icon.get();
}

void SystemTrayPlugin::report(const QString& method, const QVariantMap& arguments)
{
    if (m_messenger) m_messenger->invokeMethod(QLatin1String(kEventsChannel), method, arguments, nullptr);
}

void SystemTrayPlugin::handle(const QString& method, const QVariant& arguments,
                              std::function<void(vespral::MethodReply)> reply)
{
    const QVariantMap args = arguments.toMap();
    if (method == QLatin1String("setIcon")) {
        const QString relative = args.value("iconPath").toString();
        // The asset path stays inside the assets folder.
        const QString path = QDir::cleanPath(QDir(m_assetsPath).filePath(relative));
        if (relative.isEmpty() || QDir::isAbsolutePath(relative)
            || !path.startsWith(QDir::cleanPath(m_assetsPath) + "/"))
            return reply(vespral::MethodReply::error("invalidPath", "the icon must be an application asset"));
        if (!QFileInfo(path).isFile()) return reply(vespral::MethodReply::error("notFound", "no icon at " + relative));
        const QIcon icon(path);
        if (icon.isNull())
            return reply(vespral::MethodReply::error("unreadable", "the icon cannot be read: " + relative));
        ensureIcon()->setIcon(icon);
        m_icon->show();
    } else if (method == QLatin1String("setToolTip")) {
        ensureIcon()->setToolTip(args.value("toolTip").toString());
    } else if (method == QLatin1String("setContextMenu")) {
        auto menu = std::make_unique<QMenu>();
        for (const QVariant& entry : args.value("items").toList()) {
            const QVariantMap item = entry.toMap();
            if (item.value("type").toString() == QLatin1String("separator")) {
                menu->addSeparator();
                continue;
            }
            const QString key = item.value("key").toString();
            QAction* action = menu->addAction(item.value("label").toString());
            action->setData(key);
            connect(action, &QAction::triggered, this, [this, key] {
                report(QStringLiteral("onMenuItem"), {{"key", key}});
            });
        }
        m_menu = std::move(menu);
    } else if (method == QLatin1String("popUpContextMenu")) {
        if (!m_menu) return reply(vespral::MethodReply::error("noMenu", "no context menu was set"));
        m_menu->popup(QCursor::pos());
    } else if (method == QLatin1String("isAvailable")) {
        return reply(vespral::MethodReply::success(QSystemTrayIcon::isSystemTrayAvailable()));
    } else if (method == QLatin1String("destroy")) {
        if (m_icon) m_icon->hide();
        m_icon.reset();
        m_menu.reset();
    } else {
        return reply(vespral::MethodReply::notImplemented());
    }
    reply(vespral::MethodReply::success({}));
}

} // namespace tavrel::host
