#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>

#include "base/logging/logger.h"
#include "tests/support/await.h"
#include "tests/support/log_capture.h"

using namespace tavrel;
using namespace tavrel::logging;

namespace {
// 22:11:45 UTC plus the given microseconds.
WallTime at(long long micros)
{
    return WallTime(std::chrono::microseconds((22 * 3600 + 11 * 60 + 45) * 1'000'000LL + micros));
}

QString readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}
} // namespace

class TestLogging : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
    }

    void lineFormats_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<long long>("micros");
        QTest::addColumn<bool>("withError");
        QTest::addColumn<QString>("console");
        QTest::addColumn<QString>("file");
        QTest::newRow("info with microseconds") << int(LogLevel::Info) << 123456LL << false
                                                << "22:11:45.123456 [INFO]     [bootstrap] initializing [app info]"
                                                << "22:11:45.123456 - [I] bootstrap: initializing [app info]\n";
        QTest::newRow("zero microseconds keep three digits")
            << int(LogLevel::Debug) << 120000LL << false
            << "22:11:45.120 [DEBUG]    [bootstrap] initializing [app info]"
            << "22:11:45.120 - [D] bootstrap: initializing [app info]\n";
        QTest::newRow("warning tag has two spaces before the name")
            << int(LogLevel::Warning) << 1LL << false
            << "22:11:45.000001 [WARNING]  [bootstrap] initializing [app info]"
            << "22:11:45.000001 - [W] bootstrap: initializing [app info]\n";
        QTest::newRow("error text is a second file line only")
            << int(LogLevel::Error) << 0LL << true << "22:11:45.000 [ERROR]    [bootstrap] initializing [app info]"
            << "22:11:45.000 - [E] bootstrap: initializing [app info]\nboom\n";
    }
    void lineFormats()
    {
        QFETCH(int, level);
        QFETCH(long long, micros);
        QFETCH(bool, withError);
        QFETCH(QString, console);
        QFETCH(QString, file);
        LogRecord r{LogLevel(level),
                    "initializing [app info]",
                    "bootstrap",
                    at(micros),
                    withError ? std::optional<std::string>("boom") : std::nullopt,
                    std::nullopt};
        QCOMPARE(QString::fromStdString(formatConsoleLine(r)), console);
        QCOMPARE(QString::fromStdString(formatFileLines(r)), file);
    }

    void controllerStagesFilterAndWriteTheFile()
    {
        QTemporaryDir dir;
        const QString appLog = dir.filePath("app.log");
        LoggerController::preInit();
        Logger::named("early").debug("console only");
        LoggerController::init(appLog);
        Logger::bootstrap().debug("before postInit");
        Logger::app().error("broken", std::string("the cause"), std::string("#0 somewhere"));
        test::await(LoggerController::postInit(false));
        Logger::bootstrap().debug("hidden");
        Logger::bootstrap().info("shown");

        const QStringList lines = readAll(appLog).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[0].endsWith(" - [D] bootstrap: before postInit"));
        QVERIFY(lines[1].endsWith(" - [E] app: broken"));
        QCOMPARE(lines[2], QStringLiteral("the cause"));
        QCOMPARE(lines[3], QStringLiteral("#0 somewhere"));
        QVERIFY(lines[4].endsWith(" - [I] bootstrap: shown"));

        test::await(LoggerController::postInit(true));
        Logger::bootstrap().debug("visible again");
        QVERIFY(readAll(appLog).endsWith("bootstrap: visible again\n"));
        LoggerController::preInit();
    }

    void aNewRunKeepsThePreviousRunsLogAsDotOne()
    {
        QTemporaryDir dir;
        const QString appLog = dir.filePath("app.log");
        const auto write = [](const QString& path, const QByteArray& bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        write(appLog + ".1", "two runs ago\n");
        write(appLog, "the run that crashed\n");
        LoggerController::init(appLog);
        Logger::bootstrap().info("this run");
        QCOMPARE(readAll(appLog + ".1"), QStringLiteral("the run that crashed\n"));
        QVERIFY(readAll(appLog).endsWith(" - [I] bootstrap: this run\n"));
        QVERIFY(!readAll(appLog).contains("crashed"));
        LoggerController::preInit();
    }

    void oneLoggerPerNameAndTheErrorHooks()
    {
        QCOMPARE(&Logger::named("app"), &Logger::app());
        test::LogCapture log;
        Logger::logVespralError("silent one", {}, true);
        QVERIFY(log.records().empty());
        Logger::logVespralError("RenderFlex overflowed", "#0 layout", false);
        QVERIFY(Logger::logPlatformDispatcherError(std::make_exception_ptr(std::runtime_error("socket closed")), {}));
        QCOMPARE(log.messages("app"),
                 (QStringList{"Vespral Error: RenderFlex overflowed", "PlatformDispatcherError: socket closed"}));
        QCOMPARE(*log.records()[0].stackTrace, std::string("#0 layout"));
        QCOMPARE(log.records()[1].level, LogLevel::Error);
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
