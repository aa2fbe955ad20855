#pragma once

// The UI engine the host embeds: a Qt Quick scene plus the application library it runs.
// The host creates a view controller for its window; the engine loads the application
// library from the project's data folder and calls its entry point once the host has
// registered its plug-ins. Both the host and the application library link this.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QQuickItem>
#include <QQuickWindow>

class QLibrary;
class QQmlComponent;
class QQmlEngine;

#if defined(VESPRAL_BUILDING)
#define VESPRAL_EXPORT Q_DECL_EXPORT
#else
#define VESPRAL_EXPORT Q_DECL_IMPORT
#endif

namespace vespral {

/// Where the engine finds the application: `data/` with assets and the application library.
struct VESPRAL_EXPORT Project {
    explicit Project(QString dataFolder);
    QString dataPath;
    QString assetsPath;
    QString icuDataPath;
    QString applicationLibraryPath;
    /// Handed to the application's entry point.
    QStringList entrypointArguments;
};

/// The reply to one method call: a value, an error, or "not implemented".
struct MethodReply {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QVariant value;
    QString errorCode;
    QString errorMessage;
    static MethodReply success(QVariant v) { return {Kind::Success, std::move(v), {}, {}}; }
    static MethodReply notImplemented() { return {}; }
    static MethodReply error(QString code, QString message)
    {
        return {Kind::Error, {}, std::move(code), std::move(message)};
    }
};
using MethodHandler =
    std::function<void(const QString& method, const QVariant& arguments, std::function<void(MethodReply)> reply)>;

/// Carries method calls between the application and the host, by channel name.
/// Handlers run on the UI thread one at a time; replies reach the caller on a later turn
/// of the event loop, as they would from a real platform thread.
class VESPRAL_EXPORT BinaryMessenger : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void setMethodCallHandler(const QString& channel, MethodHandler handler);
    void invokeMethod(const QString& channel, const QString& method, const QVariant& arguments,
                      std::function<void(MethodReply)> onReply);

private:
    std::map<QString, MethodHandler> m_handlers;
};

class Engine;

/// One plug-in's handle on the engine.
class VESPRAL_EXPORT PluginRegistrar {
public:
    PluginRegistrar(Engine* engine, QString name) : m_engine(engine), m_name(std::move(name)) { }
    Engine* engine() const { return m_engine; }
    const QString& name() const { return m_name; }
    BinaryMessenger* messenger() const;
    QQuickWindow* view() const;

private:
    Engine* m_engine;
    QString m_name;
};

/// A framework error as the toolkit reports it.
struct FrameworkErrorDetails {
    QString exception;
    QString stack;
    bool silent = false;
};
using FrameworkErrorHook = std::function<void(const FrameworkErrorDetails&)>;
/// Answers true when the error is handled.
using PlatformErrorHook = std::function<bool(const std::exception_ptr&, const QString& stack)>;

/// The running UI engine: the QML engine, the window it draws into, the messenger,
/// the plug-in registrars, first-frame control and the error hooks.
class VESPRAL_EXPORT Engine : public QObject {
    Q_OBJECT
public:
    Engine(Project project, QQuickWindow* window);
    ~Engine() override;

    /// The engine of this process, for the application side.
    static Engine* instance();

    /// Opens the application library; false (with errorString()) when it cannot.
    bool loadApplication();
    /// Calls the application's entry point on the next turn of the event loop.
    void runApplication();
    QString errorString() const { return m_error; }

    const Project& project() const { return m_project; }
    QStringList entrypointArguments() const { return m_project.entrypointArguments; }
    QQmlEngine* qmlEngine() const { return m_qml.get(); }
    QQuickWindow* window() const { return m_window; }
    BinaryMessenger* messenger() { return &m_messenger; }

    PluginRegistrar* registrarForPlugin(const QString& name);
    /// Plug-in names in the order their registrars were asked for.
    QStringList pluginNames() const;
    /// A plug-in's service object, published by its registration.
    void publish(const QString& key, QObject* service);
    QObject* service(const QString& key) const;

    /// Holds the first frame back until allowFirstFrame() has been called as often.
    void deferFirstFrame();
    void allowFirstFrame();
    bool firstFrameDeferred() const { return m_deferrals > 0; }
    bool firstFrameShown() const { return m_firstFrameShown; }
    /// Runs once, when the engine produces its first frame.
    void setNextFrameCallback(std::function<void()> callback);
    void forceRedraw();

    /// Starts compiling the components at `urls` (and loading their imports) on the QML
    /// loader thread, so that runApp() and the first pages find them ready. Nothing is created.
    void preload(const QList<QUrl>& urls);
    /// Creates the root component from `url` into the window, with the given properties.
    /// A component still compiling from preload() is waited for.
    bool runApp(const QUrl& url, const QVariantMap& properties = {});
    QQuickItem* rootItem() const { return m_root; }

    /// What the application takes down when the engine goes: it runs first in the engine's
    /// destructor, while the engine, its QML engine and the window are still whole, so the
    /// application's screens and the container behind them end before what they draw into.
    void setTeardown(std::function<void()> teardown) { m_teardown = std::move(teardown); }

    void setFrameworkErrorHook(FrameworkErrorHook hook) { m_frameworkHook = std::move(hook); }
    void setPlatformErrorHook(PlatformErrorHook hook) { m_platformHook = std::move(hook); }
    void reportFrameworkError(const FrameworkErrorDetails& details);
    /// Reports an uncaught asynchronous error; true when a hook handled it.
    bool reportPlatformError(const std::exception_ptr& error, const QString& stack = {});

signals:
    /// The first frame was produced (the root is in place and nothing holds it back).
    void firstFrame();

private:
    void maybeProduceFirstFrame();

    Project m_project;
    QPointer<QQuickWindow> m_window;
    std::unique_ptr<QQmlEngine> m_qml;
    std::unique_ptr<QLibrary> m_library;
    BinaryMessenger m_messenger;
    std::vector<std::unique_ptr<PluginRegistrar>> m_registrars;
    std::map<QString, QPointer<QObject>> m_services;
    QPointer<QQuickItem> m_root;
    // Held until the root is created: the loader keeps a compiled type only while it is used.
    std::vector<std::unique_ptr<QQmlComponent>> m_preloads;
    int m_deferrals = 0;
    bool m_firstFrameShown = false;
    std::function<void()> m_nextFrame;
    std::function<void()> m_teardown;
    FrameworkErrorHook m_frameworkHook;
    PlatformErrorHook m_platformHook;
    QString m_error;
};

/// Creates the engine and its view for a window of the given client size.
/// engine() is null when the application library cannot be opened.
class VESPRAL_EXPORT ViewController {
public:
    ViewController(int width, int height, const Project& project, QQuickWindow* window);
    ~ViewController();
    Engine* engine() const { return m_engine.get(); }
    /// The item the application's root fills.
    QQuickItem* view() const;

private:
    std::unique_ptr<Engine> m_engine;
};

/// Start-up tracing: writes the time to the first frame on screen and quits, when asked to
/// by VESPRAL_TRACE_STARTUP. Does nothing otherwise.
VESPRAL_EXPORT void traceStartupOnFirstSwap(QQuickWindow* window);

/// The application library's entry point, resolved by name.
using ApplicationMain = void (*)(Engine* engine);
inline constexpr const char* kApplicationMainSymbol = "vespral_app_main";

} // namespace vespral
