// The application library's entry point: the UI engine calls it once its host has
// registered the plug-ins.

#include <QCoreApplication>
#include <QDir>
#include <QUrl>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/core/bootstrap/app_bootstrap.h"
#include "app/core/bootstrap/title_bar_args.h"
#include "app/core/platform/web_view_window.h"
#include "app/core/platform/web_view_library.h"
#include "app/core/qml/qml_scope.h"
#include "app/core/settings/build_settings.h"
#include "app/core/theme/interface_fonts.h"
#include "base/async/latch.h"
#include "base/platform/abrupt_end.h"
#include "base/platform/url_launcher.h"
#include "vespral.h"

namespace tavrel {

namespace {

/// The application-side halves of the plug-ins, in the order they must be registered.
/// Each is tried on its own: one failing does not stop the others.
void registerApplicationPlugins()
{
    const std::vector<std::pair<const char*, std::function<void()>>> plugins{
        {"device_info", [] {}},        {"keyboard_visibility", [] {}}, {"package_info", [] {}},
        {"app_folders", [] {}},        {"protocol_handler", [] {}},    {"share", [] {}},
        {"preference_storage", [] {}}, {"url_launcher", [] {}},
    };
    for (const auto& [name, registerPlugin] : plugins) {
        try {
            registerPlugin();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "plug-in %s failed to register: %s\n", name, e.what());
        }
    }
}

/// The running start-up; it lives as long as the process.
AppBootstrap* g_bootstrap = nullptr;

QCoro::Task<> run(vespral::Engine* engine)
{
    try {
        co_await g_bootstrap->lazyBootstrap();
        // Another instance has this data folder: it shows its window, this process ends.
        if (const auto code = g_bootstrap->exitCode()) QCoreApplication::exit(*code);
    } catch (...) {
        rethrowIfAbandoned();
        // A required step failed: no root, the first frame stays held back.
        engine->reportPlatformError(std::current_exception());
    }
}

} // namespace

void appMain(vespral::Engine* engine)
{
    // The screens' Han glyphs come from the client's own faces. They register on a worker thread
    // while start-up goes on, which takes them up before it makes the window (nothing lays out
    // text before that).
    theme::startUiFontRegistration();
    const QStringList args = engine->entrypointArguments();
    if (const auto titleBar = parseTitleBarArguments(args)) {
        theme::installUiFonts();
        engine->runApp(QUrl(QStringLiteral("qrc:/Tavrel/App/TitleBar.qml")),
                       {{"windowId", titleBar->windowId}, {"extra", titleBar->extra}});
        return;
    }
    // This process is the program: an end that bypasses its quit sequence (the display gone)
    // still runs the steps its parts arm for it.
    platform::enableAbruptEndSteps();
    // The native splash stays up until the running face's splash page releases the frame.
    engine->deferFirstFrame();
    qml::registerTypes();
    // Face B's root and its first page compile (and their imports load) on the QML loader
    // thread while the start-up steps run, so the root is ready the moment they end.
    engine->preload(
        {QUrl(QStringLiteral("qrc:/Tavrel/App/App.qml")), QUrl(QStringLiteral("qrc:/Tavrel/App/SplashPage.qml"))});
    // Hosted pages open in windows of the web engine, whose library (beside this one in the
    // program's data folder) is loaded with the first page.
    std::vector<di::Override> plugins{platform::webViewWindowsProvider.overrideWith([](di::Ref& ref) {
        return platform::webViewWindowsOnFirstUse(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/tavrel_webview")),
            ref.read(platform::urlLauncherProvider), ref.read(buildSettingsProvider).extraCaFile);
    })};
    g_bootstrap = new AppBootstrap(
        [engine](bool faceIsB, di::Container& scope) {
            // Pages and their controllers read their providers from the root's scope.
            qml::setContainer(engine->qmlEngine(), &scope);
            const QUrl root(faceIsB ? QStringLiteral("qrc:/Tavrel/App/App.qml")
                                    : QStringLiteral("qrc:/Tavrel/App/AppA.qml"));
            engine->runApp(root);
        },
        std::move(plugins));
    QObject::connect(engine, &vespral::Engine::firstFrame, engine, [engine] {
        if (g_bootstrap) g_bootstrap->startUsageRecording();
        if (g_bootstrap) g_bootstrap->showStorageNotice();
        // The first page needs none of the controls' modules; the next one does.
        engine->preload({QUrl(QStringLiteral("qrc:/Tavrel/App/PageModules.qml"))});
    });
    // The end of the program has one order, whatever ends it (the quit sequence destroying the
    // window, the event loop ending, the process asked to end): the host destroys its window's
    // engine before the window, and the engine takes the application down first. The screens go
    // before the container whose values they show, the container before the engine it calls.
    // Work the screens started and that still waits (a delay, a reply, a dialog) has no one
    // left to resume it: its waits end between the two, so its frames unwind while what they
    // hold of the container is still there, and nothing of it runs on afterwards.
    engine->setTeardown([engine] {
        // The program's own end: what an end bypassing it would have run is not wanted now.
        platform::disableAbruptEndSteps();
        delete engine->rootItem();
        endPendingWaits();
        qml::setContainer(engine->qmlEngine(), nullptr);
        delete std::exchange(g_bootstrap, nullptr);
    });
    run(engine);
}

} // namespace tavrel

extern "C" Q_DECL_EXPORT void vespral_app_main(vespral::Engine* engine)
{
    tavrel::registerApplicationPlugins();
    tavrel::appMain(engine);
}
