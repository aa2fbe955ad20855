#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/api/domain_check_notifier.h"
#include "app/core/bootstrap/ab_switch.h"
#include "app/core/bootstrap/app_bootstrap.h"
#include "app/core/bootstrap/title_bar_args.h"
#include "app/core/toast/toast.h"
#include "base/logging/logger.h"
#include "base/preferences/preference_store.h"
#include "tests/support/fake_folders.h"
#include "tests/support/log_capture.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/toast_recorder.h"

using namespace tavrel;
using logging::Logger;

namespace {

/// A host check that takes 8 s on the fake clock.
class SlowDomainCheck final : public DomainCheckNotifier {
public:
    explicit SlowDomainCheck(Clock& clock) : m_clock(&clock) { }

protected:
    QCoro::Task<QString> build() override
    {
        co_await m_clock->sleep(Millis(8000));
        co_return QStringLiteral("https://api2.example.test");
    }

private:
    Clock* m_clock;
};

/// A host check that answers at once, so start-up never reaches for the network.
class InstantDomainCheck final : public DomainCheckNotifier {
protected:
    QCoro::Task<QString> build() override { co_return QStringLiteral("https://api1.example.test"); }
};

di::Override instantHostCheck()
{
    return domainCheckNotifierProvider.overrideWith([](di::Ref&) { return std::make_shared<InstantDomainCheck>(); });
}

class FailingSwitch final : public AbSwitchNotifier {
protected:
    QCoro::Task<bool> build() override
    {
        throw std::runtime_error("switch unavailable");
        co_return true;
    }
};

std::shared_ptr<PreferenceStore> debugStore()
{
    auto store = std::make_shared<MemoryPreferenceStore>();
    store->set("debug_mode", true);
    return store;
}

struct Run {
    std::optional<bool> presentedFaceB;
    bool done = false;
    std::exception_ptr error;
};

QCoro::Task<> start(AppBootstrap& b, Run& run)
{
    try {
        co_await b.lazyBootstrap();
    } catch (...) {
        run.error = std::current_exception();
    }
    run.done = true;
}

/// The messages of the console lines (everything after the logger's name).
QStringList messages(const QStringList& lines, const QString& logger = "bootstrap")
{
    QStringList out;
    const QString marker = " [" + logger + "] ";
    for (const auto& line : lines)
        if (int at = line.indexOf(marker); at >= 0) out << line.mid(at + marker.size());
    return out;
}

const QStringList kAppSteps{"sb plugin bootstrap", "preferences",         "app info",         "device_id",
                            "desktop-window",      "desktop-system-tray", "api-domain-check", "ab_switch"};

/// The application's own steps: the first, then those after the engine package's sequence ended.
QStringList appStepStarts(const QStringList& msgs)
{
    QStringList out;
    bool engineDone = false;
    for (const auto& m : msgs) {
        if (m.startsWith("sb plugin bootstrap took [") || m == "[sb plugin bootstrap] error initializing")
            engineDone = true;
        for (const auto& step : kAppSteps)
            if (m == "initializing [" + step + "]" && (engineDone || step == kAppSteps.first()) && !out.contains(step))
                out << step;
    }
    return out;
}

} // namespace

class TestBootstrap : public QObject {
    Q_OBJECT
private slots:
    // The re-launch that draws a web-view window's title bar: the mode word, then the window id
    // as an integer; a third value that is missing or not a number counts as 0. Anything else
    // is a normal start.
    void titleBarArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("titleBar");
        QTest::addColumn<qint64>("windowId");
        QTest::addColumn<qint64>("extra");
        QTest::newRow("id only") << QStringList{"web_view_title_bar", "7"} << true << qint64(7) << qint64(0);
        QTest::newRow("id and value") << QStringList{"web_view_title_bar", "7", "42"} << true << qint64(7)
                                      << qint64(42);
        QTest::newRow("value not a number")
            << QStringList{"web_view_title_bar", "7", "x"} << true << qint64(7) << qint64(0);
        QTest::newRow("blanks, sign, hex")
            << QStringList{"web_view_title_bar", " -0x1F ", "+3"} << true << qint64(-31) << qint64(3);
        QTest::newRow("further values ignored")
            << QStringList{"web_view_title_bar", "1", "2", "3"} << true << qint64(1) << qint64(2);
        QTest::newRow("id not a number") << QStringList{"web_view_title_bar", "seven"} << false << qint64(0)
                                         << qint64(0);
        QTest::newRow("id with trailing text")
            << QStringList{"web_view_title_bar", "7a"} << false << qint64(0) << qint64(0);
        QTest::newRow("non-ASCII digits")
            << QStringList{"web_view_title_bar", QStringLiteral("٧")} << false << qint64(0) << qint64(0);
        QTest::newRow("id out of range") << QStringList{"web_view_title_bar", "99999999999999999999"} << false
                                         << qint64(0) << qint64(0);
        QTest::newRow("sign alone") << QStringList{"web_view_title_bar", "-"} << false << qint64(0) << qint64(0);
        QTest::newRow("no id") << QStringList{"web_view_title_bar"} << false << qint64(0) << qint64(0);
        QTest::newRow("other first word") << QStringList{"--title-bar", "7"} << false << qint64(0) << qint64(0);
        QTest::newRow("mode word not first")
            << QStringList{"x", "web_view_title_bar", "7"} << false << qint64(0) << qint64(0);
        QTest::newRow("nothing") << QStringList{} << false << qint64(0) << qint64(0);
    }
    void titleBarArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, titleBar);
        QFETCH(qint64, windowId);
        QFETCH(qint64, extra);
        const auto parsed = parseTitleBarArguments(args);
        QCOMPARE(parsed.has_value(), titleBar);
        if (parsed) QCOMPARE(*parsed, (TitleBarArguments{windowId, extra}));
    }

    void normalStartRunsEveryStepInOrderAndShowsFaceB()
    {
        QTemporaryDir dir;
        test::StdoutCapture out;
        Run run;
        AppBootstrap b([&](bool faceB, di::Container&) { run.presentedFaceB = faceB; },
                       {test::foldersAt(dir.filePath("support")), instantHostCheck(),
                        preferenceStorageProvider.overrideWithValue(debugStore())});
        auto task = start(b, run);
        QVERIFY(QTest::qWaitFor([&] { return run.done; }, 5000));
        out.restore();
        QVERIFY(!run.error);
        QCOMPARE(run.presentedFaceB, std::optional<bool>(true));

        const QStringList msgs = messages(out.lines());
        QCOMPARE(appStepStarts(msgs), kAppSteps);
        const int abLine = msgs.indexOf(QStringLiteral("AB开关结果: B面(正式)"));
        QVERIFY(abLine > 0);
        QVERIFY(msgs.at(abLine + 1).startsWith("bootstrap took ["));
        QVERIFY(msgs.last().endsWith("ms]"));
        // The engine package went first and its log files exist, app.log holding this run.
        QVERIFY(msgs.indexOf(QRegularExpression(R"(sb plugin bootstrap took \[\d+ms\])"))
                < msgs.lastIndexOf("initializing [preferences]"));
        QVERIFY(QFile::exists(dir.filePath("support/box.log")));
        QFile appLog(dir.filePath("support/app.log"));
        QVERIFY(appLog.open(QIODevice::ReadOnly));
        QVERIFY(appLog.readAll().contains("bootstrap: bootstrap took ["));
    }

    // What start-up finds wrong with the stored data is told once, after the first frame, with
    // the folder's path; the start itself goes on.
    void storedDataProblemsAreToldOnce_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("notice");
        // /proc's own folders cannot be written even by root, as a read-only mount cannot.
        QTest::newRow("data folder read-only")
            << "readOnly"
            << "数据文件夹无法写入：/proc/self/fdinfo。设置、登录状态和日志都不会被保存，连接也可能无法建立；"
               "请检查该文件夹的权限和磁盘空间后重新启动。";
        QTest::newRow("preferences unreadable") << "unreadable"
                                                << "设置文件无法读取，已恢复为默认设置，请重新登录。";
        QTest::newRow("nothing wrong") << "none"
                                       << "";
    }
    void storedDataProblemsAreToldOnce()
    {
        QFETCH(QString, problem);
        QFETCH(QString, notice);
        QTemporaryDir dir;
        QString folder = dir.filePath("support");
        if (problem == "readOnly") folder = QStringLiteral("/proc/self/fdinfo");
        if (problem == "unreadable") {
            QDir().mkpath(folder);
            QFile file(folder + "/preferences.json");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"auth_token\": \"x\", broken");
        }
        test::StdoutCapture out;
        test::ToastRecorder toasts;
        Run run;
        AppBootstrap b([&](bool faceB, di::Container&) { run.presentedFaceB = faceB; },
                       {test::foldersAt(folder), instantHostCheck()});
        auto task = start(b, run);
        QVERIFY(QTest::qWaitFor([&] { return run.done; }, 10000));
        out.restore();
        QVERIFY(!run.error);
        QCOMPARE(run.presentedFaceB, std::optional<bool>(true));
        QVERIFY(toasts.all().isEmpty()); // nothing before the first frame
        b.showStorageNotice();
        b.showStorageNotice();
        QCOMPARE(toasts.all(), notice.isEmpty() ? QStringList{} : QStringList{"warning: " + notice});
        if (problem == "readOnly")
            QVERIFY(messages(out.lines())
                        .contains("the data folder cannot be written: /proc/self/fdinfo; running read-only, nothing "
                                  "changed is kept"));
    }

    void aSlowHostCheckIsLeftBehindAndFinishesLater()
    {
        QTemporaryDir dir;
        FakeClock clock;
        test::StdoutCapture out;
        Run run;
        AppBootstrap b([&](bool faceB, di::Container&) { run.presentedFaceB = faceB; },
                       {test::foldersAt(dir.path()), clockProvider.overrideWithValue(&clock),
                        domainCheckNotifierProvider.overrideWith(
                            [&clock](di::Ref&) { return std::make_shared<SlowDomainCheck>(clock); })});
        auto task = start(b, run);
        QVERIFY(!run.done);
        clock.advance(Millis(4999));
        QVERIFY(!run.done);
        clock.advance(Millis(1));
        QVERIFY(run.done && !run.error);
        QCOMPARE(run.presentedFaceB, std::optional<bool>(true));
        QVERIFY(b.container()->read(domainCheckNotifierProvider).isLoading());

        clock.advance(Millis(3000));
        QCOMPARE(b.container()->read(domainCheckNotifierProvider).valueOrNull(),
                 std::optional<QString>("https://api2.example.test"));
        out.restore();
        const QStringList msgs = messages(out.lines());
        QVERIFY(msgs.contains("[api-domain-check] error initializing"));
        QVERIFY(msgs.indexOf("[api-domain-check] error initializing") < msgs.indexOf("initializing [ab_switch]"));
    }

    // The process-wide services no container owns run on the clock of the container start-up
    // made, and no longer once that container is gone.
    void toastsAndLogStampsFollowTheStartUpClock()
    {
        QTemporaryDir dir;
        FakeClock clock;
        clock.advance(Millis(12'345));
        {
            test::StdoutCapture out;
            Run run;
            AppBootstrap b([&](bool faceB, di::Container&) { run.presentedFaceB = faceB; },
                           {test::foldersAt(dir.path()), clockProvider.overrideWithValue(&clock), instantHostCheck()});
            auto task = start(b, run);
            QVERIFY(QTest::qWaitFor([&] { return run.done; }, 5000));
            out.restore();
            QVERIFY(!run.error);

            test::LogCapture logs;
            Logger::app().info(QStringLiteral("stamped"));
            QCOMPARE(logs.records().size(), size_t(1));
            QVERIFY(logs.records().front().time == clock.now());

            Toast::info(QStringLiteral("on the fake clock"));
            clock.advance(Millis(1999));
            QVERIFY(ToastService::instance().currentMessage());
            clock.advance(Millis(1));
            QVERIFY(!ToastService::instance().currentMessage());
        }
        Toast::info(QStringLiteral("on the system clock"));
        clock.advance(Millis(60'000));
        QVERIFY(ToastService::instance().currentMessage());
        Toast::hide();
        test::LogCapture logs;
        Logger::app().info(QStringLiteral("stamped"));
        QVERIFY(logs.records().front().time != clock.now());
    }

    void requiredStepFailureShowsNoRoot()
    {
        QTemporaryDir dir;
        test::StdoutCapture out;
        Run run;
        AppBootstrap b(
            [&](bool faceB, di::Container&) { run.presentedFaceB = faceB; },
            {test::foldersAt(dir.path()), instantHostCheck(),
             sharedPreferencesProvider.overrideWithFuture([](di::Ref) -> QCoro::Task<std::shared_ptr<PreferenceStore>> {
                 throw std::runtime_error("preferences file unreadable");
                 co_return std::shared_ptr<PreferenceStore>();
             })});
        auto task = start(b, run);
        QVERIFY(QTest::qWaitFor([&] { return run.done; }, 5000));
        out.restore();
        QVERIFY(run.error);
        QVERIFY(!run.presentedFaceB);
        const QStringList msgs = messages(out.lines());
        QVERIFY(msgs.contains("[preferences] error initializing"));
        QCOMPARE(appStepStarts(msgs), (QStringList{"sb plugin bootstrap", "preferences"}));
    }

    void optionalFailuresStillStart_data()
    {
        QTest::addColumn<bool>("brokenFolders");
        QTest::addColumn<bool>("brokenSwitch");
        QTest::addColumn<bool>("expectedFaceB");
        QTest::newRow("working folder cannot be created") << true << false << true;
        QTest::newRow("A/B switch fails: face A") << false << true << false;
    }
    void optionalFailuresStillStart()
    {
        QFETCH(bool, brokenFolders);
        QFETCH(bool, brokenSwitch);
        QFETCH(bool, expectedFaceB);
        QTemporaryDir dir;
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        std::vector<di::Override> overrides{test::foldersAt(brokenFolders ? dir.filePath("file/support") : dir.path()),
                                            instantHostCheck()};
        if (brokenSwitch)
            overrides.push_back(
                abSwitchNotifierProvider.overrideWith([](di::Ref&) { return std::make_shared<FailingSwitch>(); }));
        test::StdoutCapture out;
        Run run;
        AppBootstrap b([&](bool faceB, di::Container&) { run.presentedFaceB = faceB; }, overrides);
        auto task = start(b, run);
        QVERIFY(QTest::qWaitFor([&] { return run.done; }, 5000));
        out.restore();
        QVERIFY(!run.error);
        QCOMPARE(run.presentedFaceB, std::optional<bool>(expectedFaceB));
        const QStringList msgs = messages(out.lines());
        QCOMPARE(appStepStarts(msgs), kAppSteps);
        if (brokenFolders) {
            QVERIFY(msgs.contains("[directories] error initializing"));
            QVERIFY(msgs.contains("[sb plugin bootstrap] error initializing"));
            QVERIFY(!QFile::exists(dir.filePath("file/support/app.log")));
        }
        if (brokenSwitch) QVERIFY(msgs.contains("[ab_switch] error initializing"));
    }
};

QTEST_MAIN(TestBootstrap)
#include "tst_bootstrap.moc"
