#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "host/command_line.h"
#include "host/host_platform.h"
#include "host/plugin_registrant.h"
#include "host/vespral_window.h"
#include "host/win32_window.h"
#include "vespral.h"

using namespace tavrel::host;

namespace {
struct FakePlatform final : HostPlatform {
    std::optional<std::uint32_t> theme;
    std::vector<bool> darkCalls;
    void attachOrCreateConsole() override { }
    void initializeCom() override { }
    void uninitializeCom() override { }
    std::optional<std::uint32_t> appsUseLightTheme() override { return theme; }
    void setDarkTitleBar(QWindow*, bool dark) override { darkCalls.push_back(dark); }
    int monitorDpi(QPoint) override { return 96; }
    QString executableDirectory() override { return {}; }
    void watchSessionEnd(std::function<void()>) override { }
};
} // namespace

class TestHost : public QObject {
    Q_OBJECT
private slots:
    void wideToUtf8_data()
    {
        QTest::addColumn<QString>("wide");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("ascii") << "web_view_title_bar" << QByteArray("web_view_title_bar");
        QTest::newRow("chinese") << QStringLiteral("中文路径") << QStringLiteral("中文路径").toUtf8();
        QTest::newRow("surrogate pair") << QString::fromUtf16(u"a\U0001F600") << QByteArray("a\xF0\x9F\x98\x80");
        QTest::newRow("unpaired high surrogate") << QString(QChar(0xD83D)) + "x" << QByteArray();
        QTest::newRow("lone low surrogate") << "x" + QString(QChar(0xDE00)) << QByteArray();
    }
    void wideToUtf8()
    {
        QFETCH(QString, wide);
        QFETCH(QByteArray, utf8);
        const std::u16string_view view(reinterpret_cast<const char16_t*>(wide.utf16()), size_t(wide.size()));
        QCOMPARE(QByteArray::fromStdString(tavrel::host::wideToUtf8(view)), utf8);
    }

    void argumentsSkipTheProgramAndBlankInvalidText()
    {
        char prog[] = "Tavrel", a[] = "web_view_title_bar", b[] = "7", bad[] = "\xff\xfe", zh[] = "\xe4\xb8\xad";
        char* argv[] = {prog, a, b, bad, zh};
        QCOMPARE(collectCommandLineArguments(5, argv),
                 (QStringList{"web_view_title_bar", "7", "", QStringLiteral("中")}));
    }

    void titleBarThemeFollowsTheUsersSetting()
    {
        FakePlatform p;
        applyWindowTheme(p, nullptr);
        QVERIFY(p.darkCalls.empty());
        p.theme = 0;
        applyWindowTheme(p, nullptr);
        p.theme = 1;
        applyWindowTheme(p, nullptr);
        QCOMPARE(p.darkCalls, (std::vector<bool>{true, false}));
    }

    void pluginsRegisterInTheirOrder()
    {
        const QStringList names = platformPluginNames();
        QCOMPARE(names.size(), 14);
        QCOMPARE(names.at(10), QStringLiteral("VzSingboxPluginCApi"));
        QCOMPARE(names.first(), QStringLiteral("deep_link"));
        QCOMPARE(names.last(), QStringLiteral("window_manager"));
        vespral::Engine engine(vespral::Project("/nonexistent"), nullptr);
        RegisterPlatformPlugins(&engine);
        QCOMPARE(engine.pluginNames(), names);
    }

    void secondCreateReplacesTheFirstWindow()
    {
        FakePlatform p;
        QPointer<QQuickWindow> first;
        {
            Win32Window w(p);
            QVERIFY(w.CreateTopLevel("Tavrel", {10, 10}, {400, 740}));
            first = w.handle();
            QVERIFY(Win32Window::classRegistered());
            QVERIFY(!first->isVisible()); // hidden until shown on the first frame
            QCOMPARE(first->geometry(), QRect(10, 10, 400, 740));
            QVERIFY(w.CreateTopLevel("Tavrel", {10, 10}, {400, 740}));
            QVERIFY(!first);
            QVERIFY(!w.ShowNormal());
            QVERIFY(w.handle()->isVisible());
        }
        QVERIFY(!Win32Window::classRegistered());
    }

    void noApplicationLibraryMeansNoWindow()
    {
        FakePlatform p;
        QTemporaryDir empty;
        VespralWindow w(p, vespral::Project(empty.path()));
        QVERIFY(!w.CreateTopLevel("Tavrel", {10, 10}, {400, 740}));
    }

    // The root is compiled on the loader thread while start-up runs; creating it right after
    // (the compile still under way) or after a failed compile behaves as a plain load does.
    void preloadedRootIsCreatedWhetherOrNotItsCompileEnded_data()
    {
        QTest::addColumn<bool>("waitForCompile");
        QTest::addColumn<bool>("valid");
        QTest::newRow("created at once") << false << true;
        QTest::newRow("created after the compile") << true << true;
        QTest::newRow("broken root, at once") << false << false;
    }
    void preloadedRootIsCreatedWhetherOrNotItsCompileEnded()
    {
        QFETCH(bool, waitForCompile);
        QFETCH(bool, valid);
        QTemporaryDir dir;
        const auto write = [&dir](const QString& name, const QByteArray& text) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write("Card.qml",
              "import QtQuick\nRectangle { property string label: \"card\"; Text { text: parent.label } }\n");
        write("Root.qml",
              valid ? "import QtQuick\nItem { objectName: \"root\"; Card { objectName: \"card\" } }\n"
                    : "import QtQuick\nItem { NoSuchType {} }\n");
        QQuickWindow window;
        vespral::Engine engine(vespral::Project(dir.path()), &window);
        QStringList errors;
        engine.setFrameworkErrorHook([&errors](const vespral::FrameworkErrorDetails& d) { errors << d.exception; });
        const QUrl root = QUrl::fromLocalFile(dir.filePath("Root.qml"));
        engine.preload({root, QUrl::fromLocalFile(dir.filePath("Card.qml"))});
        if (waitForCompile) QTest::qWait(200);

        QCOMPARE(engine.runApp(root), valid);
        if (valid) {
            QVERIFY(engine.rootItem());
            QCOMPARE(engine.rootItem()->objectName(), QStringLiteral("root"));
            QCOMPARE(engine.rootItem()->parentItem(), window.contentItem());
            QVERIFY(engine.rootItem()->findChild<QQuickItem*>("card"));
            QVERIFY(errors.isEmpty());
        } else {
            QVERIFY(!engine.rootItem());
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().contains("NoSuchType"), qPrintable(errors.first()));
        }
    }

    void destroyingTheWindowEndsTheLoopWithZero()
    {
        FakePlatform p;
        Win32Window w(p);
        QVERIFY(w.CreateTopLevel("Tavrel", {10, 10}, {400, 740}));
        w.SetQuitOnDestroy(true);
        w.ShowNormal();
        QTimer::singleShot(0, w.handle(), [&w] { w.handle()->close(); });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); }); // safety net
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!w.handle());
    }
};

QTEST_MAIN(TestHost)
#include "tst_host.moc"
