#include "app_bootstrap.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QDir>
#include <QPointer>
#include <QThreadPool>
#include <utility>

#include "app/core/api/domain_check_notifier.h"
#include "app/core/attribution/attribution_service.h"
#include "app/core/bootstrap/ab_switch.h"
#include "app/core/bootstrap/data_folder_state.h"
#include "app/core/bootstrap/desktop_startup.h"
#include "app/core/vpn/session_end_at_start.h"
#include "base/bootstrap/step_runner.h"
#include "app/core/identity/app_info.h"
#include "app/core/platform/hosted_page_session.h"
#include "app/core/statistics/connection_statistics_service.h"
#include "app/core/theme/interface_fonts.h"
#include "base/logging/error_hooks.h"
#include "app/core/logging/vespral_error_hooks.h"
#include "base/platform/app_folders.h"
#include "base/platform/preference_storage.h"
#include "base/platform/single_instance.h"
#include "base/files/stored_files.h"
#include "app/core/toast/toast.h"
#include "app/core/vpn/vpn_engine_session.h"
#include "base/time/container_clock.h"
#include "base/preferences/preference_store.h"
#include "engine/bootstrap/engine_bootstrap.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel {

using logging::Logger;

namespace {
/// How long the storage notice stays up.
constexpr Millis kStorageNoticeDuration{8000};

/// Resolves the device identifier and makes it the state of `deviceIdProvider`.
QCoro::Task<QString> storeDeviceId(di::Container& c, Clock& clock)
{
    const QString id = co_await resolveDeviceId(c, clock);
    c.notifier(deviceIdProvider)->set(id);
    co_return id;
}

/// A tunnel that a run ended by force left up at the helper is stopped (through the helper
/// verified as for an engine start) before any screen can say "未连接". Nothing stops start-up.
QCoro::Task<> stopLeftoverTunnel(QPointer<di::Container> c)
{
    try {
        if (!c) co_return;
        const auto service = c->read(vpn::vpnDesktopTunServiceProvider);
        co_await service->stopLeftoverTunnel();
    } catch (...) {
        rethrowIfAbandoned();
        Logger::bootstrap().warning("a tunnel left up by an earlier run was not checked: "
                                    + QString::fromStdString(describeError(std::current_exception())));
    }
}
} // namespace

AppBootstrap::AppBootstrap(RootPresenter present, std::vector<di::Override> overrides)
    : m_present(std::move(present)), m_overrides(std::move(overrides))
{ }

AppBootstrap::~AppBootstrap()
{
    // Its timer is the container's clock's.
    m_unsavedNotice.reset();
    m_scope.reset();
    m_container.reset();
    // Last: a later start may take the folder only once nothing here writes to it any more.
    m_instance.reset();
}

QCoro::Task<> AppBootstrap::lazyBootstrap()
{
    logging::LoggerController::preInit();
    setErrorHooksInstaller(&installUiErrorHooks);
    setUncaughtErrorReporter(&reportToUi);
    installErrorHooks();

    // One build environment for both packages; the application information carries the
    // application key of the build settings.
    std::vector<di::Override> overrides{environmentProvider.overrideWithValue(Environment::prod),
                                        appKeyFromBuildSettings()};
    overrides.insert(overrides.end(), m_overrides.begin(), m_overrides.end());
    m_container = std::make_unique<di::Container>(std::move(overrides));
    di::Container& c = *m_container;
    Clock& clock = clockOf(&c);
    // Toasts and log stamps follow this container's clock from here on.
    useClockOf(c);
    Stopwatch watch(clock);
    // Before anything reads or writes the data folder: a second process there would lose
    // preference writes and overwrite the logs and the run-time configuration of the first.
    const QString dataFolder = co_await c.read(platform::applicationFoldersProvider)->applicationSupportDirectory();
    m_instance = std::make_unique<platform::SingleInstance>(dataFolder, clock);
    const platform::SingleInstance::Claim claim = co_await m_instance->claim();
    if (claim != platform::SingleInstance::Claim::primary) {
        const bool shown = claim == platform::SingleInstance::Claim::handedOver;
        Logger::bootstrap().info(
            shown ? QStringLiteral("another instance runs on this data folder and shows its window")
                : claim == platform::SingleInstance::Claim::stillEnding
                ? QStringLiteral("another instance is quitting on this data folder and did not end in time")
                : QStringLiteral("another instance holds this data folder but did not answer"));
        m_instance.reset();
        m_exitCode = shown ? 0 : 1;
        co_return;
    }
    // A folder that cannot be written (read-only, full, another user's) leaves the program
    // running on what it can read: nothing it changes is kept, and the user hears why.
    const bool writable = engine::canWriteIn(dataFolder);
    if (!writable) {
        Logger::bootstrap().warning("the data folder cannot be written: " + dataFolder
                                    + "; running read-only, nothing changed is kept");
        c.notifier(unwritableDataFolderProvider)->set(dataFolder);
    }
    m_instance->setEnding([this] { return m_scope && m_container->read(desktopStartupProvider)->quitting(); });
    QObject::connect(m_instance.get(), &platform::SingleInstance::activationRequested, m_instance.get(), [this]() {
        // Until start-up has shown the window itself there is nothing to bring forward.
        if (!m_scope) return;
        Logger::app().info(QStringLiteral("[SingleInstance] another start handed over: showing the window"));
        m_container->read(desktopStartupProvider)->showWindow();
    });
    // Only for the instance that goes on (a start that hands over needs neither):
    // the TLS backend (its plug-in and the TLS library's own set-up) loads on a worker thread
    // while the steps before the domain check run, instead of on this thread inside the check.
    QThreadPool::globalInstance()->start([] {
        if (QSslSocket::supportsSsl()) QSslConfiguration::defaultConfiguration();
    });
    StepRunner steps(clock);

    // The engine package first: it sets up the folders and the log files both packages write to.
    co_await steps.safeInit("sb plugin bootstrap", [&c]() { return engine::lazyBootstrap(c); });
    // Runs beside the steps below; the root waits for it.
    QCoro::Task<> leftoverTunnel = stopLeftoverTunnel(QPointer<di::Container>(&c));
    const auto store = co_await steps.init("preferences", [&c]() { return c.future(sharedPreferencesProvider); });
    // Before anything reads the sign-in or the connection's id: a sign-out an earlier run could
    // not finish is finished now, and its account is not signed in again.
    std::optional<auth::PendingSessionEnd> pendingEnd = vpn::takePendingSessionEnd(c);
    const auto file = std::dynamic_pointer_cast<platform::FilePreferenceStore>(store);
    m_storageNotice = storageNoticeText(writable ? QString() : dataFolder, file && file->setAsideAtOpen());
    // A folder that cannot be written was said above; a settings file that cannot be (another
    // owner, an immutable file) is said at its first failed change in the window, once. A
    // change that failed on the way to the first frame joins the start-up's notice without
    // using that up: a sign-in later in the run still hears that it will not outlast a restart.
    if (file && writable)
        file->onFailedSave([this](const QString& path) {
            if (m_unsavedSaid) return;
            const QString text = unsavedSettingsText(path);
            if (!m_noticeShown) {
                if (!m_storageNotice.contains(text))
                    m_storageNotice += (m_storageNotice.isEmpty() ? QString() : QStringLiteral("\n")) + text;
                return;
            }
            m_unsavedSaid = true;
            // After what the change's own action says in this turn (a sign-in's "登录成功"),
            // which would otherwise replace it at once.
            m_unsavedNotice = clockOf(m_container.get()).schedule(Millis(0), [text] {
                Toast::warning(text, kStorageNoticeDuration);
            });
        });
    co_await steps.init("app info", [&c]() { return c.future(appInfoProvider); });
    // Stored in the container before the next step, so the API client sees it.
    co_await steps.safeInit("device_id", [&c, &clock]() { return storeDeviceId(c, clock); });
    c.read(attributionServiceProvider);
    // From here on an account's end (sign-out, deletion, another account) closes the hosted
    // windows and clears their site data.
    c.read(platform::hostedPageSessionProvider);
    // The interface fonts (their Han faces registering on a worker since the entry point) are
    // in place before anything shows text: the window, the tray's menu.
    theme::installUiFonts();
    // The host check's pings go out now: their handshakes and answers come in while the window
    // and the tray are set up, and the check's own step below mostly finds them answered.
    c.notifier(domainCheckNotifierProvider);
    co_await steps.safeInit(
        "desktop-window", [&c]() { return c.read(desktopStartupProvider)->initWindow(); }, Millis(3000));
    co_await steps.safeInit(
        "desktop-system-tray", [&c]() { return c.read(desktopStartupProvider)->initSystemTray(); }, Millis(3000));
    // Past its limit the check goes on; the API client follows its result when it arrives.
    co_await steps.safeInit(
        "api-domain-check",
        [&c]() {
            auto check = c.future(domainCheckNotifierProvider);
            // While the service answers (if it has not yet), this thread loads the faces of the
            // interface font, which the first page needs anyway.
            theme::warmUpInterfaceFonts();
            return check;
        },
        Millis(5000));
    // Once the host is chosen; it runs beside whatever this run does, on its own client.
    if (pendingEnd) auto finishing = vpn::finishPendingSessionEnd(QPointer<di::Container>(&c), std::move(*pendingEnd));
    const bool faceIsB =
        (co_await steps.safeInit("ab_switch", [&c]() { return c.future(abSwitchNotifierProvider); })).value_or(false);

    co_await std::move(leftoverTunnel);
    Logger::bootstrap().debug(QStringLiteral("AB开关结果: ")
                              + (faceIsB ? QStringLiteral("B面(正式)") : QStringLiteral("A面(审核)")));
    Logger::bootstrap().info("bootstrap took [" + QString::number(watch.elapsedMs()) + "ms]");

    m_faceIsB = faceIsB;
    m_scope = std::make_unique<di::Container>(std::vector<di::Override>{}, m_container.get());
    if (m_present) m_present(faceIsB, *m_scope);
}

void AppBootstrap::showStorageNotice()
{
    if (!m_scope) return;
    m_noticeShown = true;
    if (m_storageNotice.isEmpty()) return;
    // Once per run: the text stays readable for as long as a path takes to read.
    Toast::warning(std::exchange(m_storageNotice, QString()), kStorageNoticeDuration);
}

QString unsavedSettingsText(const QString& settingsFile)
{
    return QStringLiteral("设置文件无法写入：%1。本次运行中的登录和更改的设置在重新启动后不会保留；"
                          "请检查该文件的权限后重新启动。")
        .arg(QDir::toNativeSeparators(settingsFile));
}

QString storageNoticeText(const QString& unwritableFolder, bool settingsReset)
{
    QStringList parts;
    if (!unwritableFolder.isEmpty())
        parts << QStringLiteral("数据文件夹无法写入：%1。设置、登录状态和日志都不会被保存，连接也可能无法建立；"
                                "请检查该文件夹的权限和磁盘空间后重新启动。")
                     .arg(QDir::toNativeSeparators(unwritableFolder));
    if (settingsReset) parts << QStringLiteral("设置文件无法读取，已恢复为默认设置，请重新登录。");
    return parts.join(QLatin1Char('\n'));
}

void AppBootstrap::startUsageRecording()
{
    // Face B's usage is recorded from the first connection on, whether or not a page about it
    // opens. Nothing connects before the first frame, so the recorder (and the connection it
    // follows) is built after it, not on the way to it.
    if (!m_faceIsB || !m_container) return;
    try {
        m_container->read(statistics::connectionStatisticsRecorderProvider);
    } catch (...) {
        rethrowIfAbandoned();
        Logger::bootstrap().error(QStringLiteral("usage statistics unavailable"),
                                  describeError(std::current_exception()));
    }
}

} // namespace tavrel
