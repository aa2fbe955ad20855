#include "vespral.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <ctime>
#include <QLibrary>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <utility>

namespace vespral {

namespace {
Engine* g_instance = nullptr;
}

Project::Project(QString dataFolder)
    : dataPath(dataFolder), assetsPath(QDir(dataFolder).filePath("vespral_assets")),
      icuDataPath(QDir(dataFolder).filePath("icudtl.dat")),
      applicationLibraryPath(QDir(dataFolder).filePath("libapp.so"))
{ }

void BinaryMessenger::setMethodCallHandler(const QString& channel, MethodHandler handler)
{
    if (handler) m_handlers[channel] = std::move(handler);
    else m_handlers.erase(channel);
}

void BinaryMessenger::invokeMethod(const QString& channel, const QString& method, const QVariant& arguments,
                                   std::function<void(MethodReply)> onReply)
{
    QPointer<BinaryMessenger> self(this);
    QTimer::singleShot(0, this, [self, channel, method, arguments, onReply]() {
        if (!self) return;
        auto it = self->m_handlers.find(channel);
        if (it == self->m_handlers.end()) {
            if (onReply) onReply(MethodReply::notImplemented());
            return;
        }
        auto answered = std::make_shared<bool>(false);
        it->second(method, arguments, [self, onReply, answered](MethodReply reply) {
            if (*answered) return; // a handler answers exactly once
            *answered = true;
            if (!self || !onReply) return;
            QTimer::singleShot(0, self, [onReply, reply]() { onReply(reply); });
        });
    });
}

BinaryMessenger* PluginRegistrar::messenger() const
{
    return m_engine->messenger();
}

QQuickWindow* PluginRegistrar::view() const
{
    return m_engine->window();
}

Engine::Engine(Project project, QQuickWindow* window)
    : m_project(std::move(project)), m_window(window), m_qml(std::make_unique<QQmlEngine>())
{
    g_instance = this;
    m_qml->addImportPath(QStringLiteral("qrc:/"));
    connect(m_qml.get(), &QQmlEngine::warnings, this, [this](const QList<QQmlError>& warnings) {
        for (const auto& w : warnings) reportFrameworkError({w.toString(), {}, false});
    });
    // Every page imports QtQuick, and registering its types is the largest single piece of
    // loading a first page: it happens now, on the QML loader thread, while this thread loads
    // the application library. The document imports nothing else, so nothing in it waits for
    // this thread. It goes with the other preloads once the root exists.
    m_preloads.push_back(std::make_unique<QQmlComponent>(m_qml.get(), QUrl(QStringLiteral("qrc:/vespral/WarmUp.qml")),
                                                         QQmlComponent::Asynchronous));
}

Engine::~Engine()
{
    if (auto teardown = std::exchange(m_teardown, nullptr)) teardown();
    if (m_root) delete m_root.data();
    m_preloads.clear();
    m_qml.reset();
    if (g_instance == this) g_instance = nullptr;
}

Engine* Engine::instance()
{
    return g_instance;
}

bool Engine::loadApplication()
{
    m_library = std::make_unique<QLibrary>(m_project.applicationLibraryPath);
    if (!m_library->load()) {
        m_error = m_library->errorString();
        m_library.reset();
        return false;
    }
    if (!m_library->resolve(kApplicationMainSymbol)) {
        m_error = m_library->errorString();
        return false;
    }
    return true;
}

void Engine::runApplication()
{
    auto main = m_library ? reinterpret_cast<ApplicationMain>(m_library->resolve(kApplicationMainSymbol)) : nullptr;
    if (!main) return;
    QTimer::singleShot(0, this, [this, main]() { main(this); });
}

PluginRegistrar* Engine::registrarForPlugin(const QString& name)
{
    for (auto& r : m_registrars)
        if (r->name() == name) return r.get();
    m_registrars.push_back(std::make_unique<PluginRegistrar>(this, name));
    return m_registrars.back().get();
}

QStringList Engine::pluginNames() const
{
    QStringList names;
    for (const auto& r : m_registrars) names << r->name();
    return names;
}

void Engine::publish(const QString& key, QObject* service)
{
    m_services[key] = service;
}

QObject* Engine::service(const QString& key) const
{
    auto it = m_services.find(key);
    return it == m_services.end() ? nullptr : it->second.data();
}

void Engine::deferFirstFrame()
{
    ++m_deferrals;
}

void Engine::allowFirstFrame()
{
    if (m_deferrals > 0) --m_deferrals;
    maybeProduceFirstFrame();
}

void Engine::setNextFrameCallback(std::function<void()> callback)
{
    m_nextFrame = std::move(callback);
}

void Engine::forceRedraw()
{
    if (m_window) m_window->update();
}

void Engine::preload(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls)
        m_preloads.push_back(std::make_unique<QQmlComponent>(m_qml.get(), url, QQmlComponent::Asynchronous));
}

bool Engine::runApp(const QUrl& url, const QVariantMap& properties)
{
    // A local component that is still compiling on the loader thread is finished here, on this
    // thread, before it is created.
    QQmlComponent component(m_qml.get(), url);
    QObject* object = component.isReady() ? component.createWithInitialProperties(properties) : nullptr;
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        reportFrameworkError(
            {component.errorString().isEmpty() ? "root is not an Item" : component.errorString(), {}, false});
        delete object;
        return false;
    }
    if (m_root) delete m_root.data();
    m_root = item;
    // The root and the pages it pushed hold what they use; the rest of the preloads go.
    m_preloads.clear();
    if (m_window) {
        item->setParentItem(m_window->contentItem());
        item->setSize(m_window->contentItem()->size());
    }
    maybeProduceFirstFrame();
    return true;
}

void Engine::maybeProduceFirstFrame()
{
    if (m_firstFrameShown || m_deferrals > 0 || !m_root) return;
    m_firstFrameShown = true;
    traceStartupOnFirstSwap(m_window);
    QTimer::singleShot(0, this, [this]() {
        if (auto callback = std::exchange(m_nextFrame, nullptr)) callback();
        emit firstFrame();
    });
}

void traceStartupOnFirstSwap(QQuickWindow* window)
{
    // VESPRAL_TRACE_STARTUP=<file>: when the first frame reaches the screen, write the
    // milliseconds since VESPRAL_TRACE_T0 (CLOCK_MONOTONIC nanoseconds, set by whoever
    // started the process) and the process's private dirty memory in KiB at that moment to
    // the file, and quit. Used by the start-up benchmark.
    const QByteArray file = qgetenv("VESPRAL_TRACE_STARTUP");
    if (file.isEmpty() || !window) return;
    const qint64 t0 = qgetenv("VESPRAL_TRACE_T0").toLongLong();
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [file, t0]() {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const double ms = ((now.tv_sec * 1'000'000'000LL + now.tv_nsec) - t0) / 1e6;
            QFile out(QString::fromLocal8Bit(file));
            // Private_Dirty of /proc/self/smaps_rollup (0 where there is none).
            qint64 privateDirtyKb = 0;
            QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
            if (rollup.open(QIODevice::ReadOnly))
                for (const QByteArray& line : rollup.readAll().split('\n'))
                    if (line.startsWith("Private_Dirty:"))
                        privateDirtyKb = line.mid(14).trimmed().split(' ').value(0).toLongLong();
            if (out.open(QIODevice::WriteOnly))
                out.write(QByteArray::number(ms, 'f', 2) + ' ' + QByteArray::number(privateDirtyKb));
            QCoreApplication::exit(0);
        },
        Qt::SingleShotConnection);
}

void Engine::reportFrameworkError(const FrameworkErrorDetails& details)
{
    if (m_frameworkHook) m_frameworkHook(details);
    else qWarning("%s", qPrintable(details.exception));
}

bool Engine::reportPlatformError(const std::exception_ptr& error, const QString& stack)
{
    return m_platformHook ? m_platformHook(error, stack) : false;
}

ViewController::ViewController(int width, int height, const Project& project, QQuickWindow* window)
{
    auto engine = std::make_unique<Engine>(project, window);
    if (window) window->contentItem()->setSize(QSizeF(width, height));
    if (engine->loadApplication()) {
        m_engine = std::move(engine);
        m_engine->runApplication();
    } else {
        qWarning("cannot open the application library: %s", qPrintable(engine->errorString()));
    }
}

ViewController::~ViewController() = default;

QQuickItem* ViewController::view() const
{
    return m_engine && m_engine->window() ? m_engine->window()->contentItem() : nullptr;
}

} // namespace vespral
