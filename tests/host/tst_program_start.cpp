#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QProcessEnvironment environmentFor(const QString& dataHome)
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", dataHome);
    return env;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestProgramStart : public QObject {
    Q_OBJECT
private slots:
    void startUpLogsItsStepsInOrder()
    {
        QTemporaryDir home;
        QProcess program;
        program.setProcessEnvironment(environmentFor(home.path()));
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(TAVREL_PROGRAM, {});
        QVERIFY(program.waitForStarted());
        QByteArray output;
        QVERIFY(QTest::qWaitFor(
            [&] {
                output += program.readAll();
                return output.contains("] bootstrap took [");
            },
            30000));
        program.terminate();
        program.waitForFinished(5000);

        // The application's own steps follow the engine package's sequence.
        const QString text = QString::fromUtf8(output);
        const int engineEnd = text.indexOf("sb plugin bootstrap took [");
        QVERIFY(engineEnd > 0);
        QStringList starts{"sb plugin bootstrap"};
        const QRegularExpression line(R"(^\d\d:\d\d:\d\d\.\d{3,6} \[INFO\]     \[bootstrap\] initializing \[(.+)\]$)");
        for (const auto& l : text.mid(engineEnd).split('\n')) {
            if (auto m = line.match(l); m.hasMatch()) starts << m.captured(1);
        }
        const QStringList appSteps{"sb plugin bootstrap", "preferences",         "app info",         "device_id",
                                   "desktop-window",      "desktop-system-tray", "api-domain-check", "ab_switch"};
        QStringList seen;
        for (const auto& s : starts)
            if (appSteps.contains(s) && !seen.contains(s)) seen << s;
        QCOMPARE(seen, appSteps);
        QVERIFY(text.indexOf("initializing [ab_switch]") < text.indexOf("[bootstrap] bootstrap took ["));
        QVERIFY(QFile::exists(home.filePath("com.kestro.dovrem/Tavrel/app.log")));
    }

    void aSecondStartHandsOverToTheFirstAndEnds()
    {
        QTemporaryDir home;
        const QString folder = home.filePath("com.kestro.dovrem/Tavrel");
        QProcess first;
        first.setProcessEnvironment(environmentFor(home.path()));
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(TAVREL_PROGRAM, {});
        QVERIFY(first.waitForStarted());
        QByteArray firstOutput;
        QVERIFY(QTest::qWaitFor(
            [&] {
                firstOutput += first.readAll();
                return firstOutput.contains("] bootstrap took [");
            },
            30000));
        const QByteArray logBefore = readFile(folder + "/app.log");
        QVERIFY(logBefore.contains("bootstrap took ["));

        QProcess second;
        second.setProcessEnvironment(environmentFor(home.path()));
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(TAVREL_PROGRAM, {});
        // Reached, a busy first start may take its time to answer (the second waits up to 20 s).
        QVERIFY(second.waitForFinished(60000));
        const QByteArray secondOutput = second.readAll();
        QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0, secondOutput.constData());
        QVERIFY2(secondOutput.contains("another instance runs on this data folder and shows its window"),
                 secondOutput.constData());
        // The running one was asked to show itself, and its files are its own.
        QVERIFY(QTest::qWaitFor(
            [&] {
                firstOutput += first.readAll();
                return firstOutput.contains("[SingleInstance] another start handed over: showing the window");
            },
            5000));
        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(readFile(folder + "/app.log").startsWith(logBefore));
        QVERIFY(!QFile::exists(folder + "/app.log.1"));

        // Only its user can reach it: the folder is the owner's alone.
        constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(folder) & others, QFileDevice::Permissions());

        first.terminate();
        QVERIFY(first.waitForFinished(10000));
        // With the first gone the next start runs on its own, keeping the last run's log.
        QProcess third;
        third.setProcessEnvironment(environmentFor(home.path()));
        third.setProcessChannelMode(QProcess::MergedChannels);
        third.start(TAVREL_PROGRAM, {});
        QByteArray thirdOutput;
        QVERIFY(QTest::qWaitFor(
            [&] {
                thirdOutput += third.readAll();
                return thirdOutput.contains("] bootstrap took [");
            },
            30000));
        third.terminate();
        third.waitForFinished(10000);
        QVERIFY(readFile(folder + "/app.log.1").startsWith(logBefore));
    }

    void theApplicationGetsTheOptionsTheToolkitTakes()
    {
        // "-reverse" is one of the toolkit's own options; the application still sees it first,
        // so this is no title-bar start and the start-up runs.
        QTemporaryDir home;
        QProcess program;
        program.setProcessEnvironment(environmentFor(home.path()));
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(TAVREL_PROGRAM, {"-reverse", "web_view_title_bar", "7"});
        QVERIFY(program.waitForStarted());
        QByteArray output;
        const bool started = QTest::qWaitFor(
            [&] {
                output += program.readAll();
                return output.contains("initializing [sb plugin bootstrap]");
            },
            30000);
        program.terminate();
        program.waitForFinished(5000);
        QVERIFY(started);
    }

    void withoutItsDataFolderTheProgramEndsWithOne()
    {
        QTemporaryDir dir;
        const QString binDir = QFileInfo(TAVREL_PROGRAM).absolutePath();
        QVERIFY(QFile::copy(TAVREL_PROGRAM, dir.filePath("Tavrel")));
        QVERIFY(QFile::copy(binDir + "/libvespral.so", dir.filePath("libvespral.so")));
        QFile(dir.filePath("Tavrel")).setPermissions(QFile::ExeOwner | QFile::ReadOwner);
        QProcess program;
        program.setProcessEnvironment(environmentFor(dir.filePath("home")));
        program.start(dir.filePath("Tavrel"), {});
        QVERIFY(program.waitForFinished(15000));
        QCOMPARE(program.exitCode(), 1);
    }
};

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_program_start.moc"
