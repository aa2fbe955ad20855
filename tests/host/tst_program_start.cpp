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
        QVERIFY(QTest::qWaitFor([&] {
            output += program.readAll();
            return output.contains("] bootstrap took [");
        }, 30000));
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
        const QStringList appSteps{"sb plugin bootstrap", "preferences", "app info", "device_id", "desktop-window",
                                   "desktop-system-tray", "api-domain-check", "ab_switch"};
        QStringList seen;
        for (const auto& s : starts)
            if (appSteps.contains(s) && !seen.contains(s)) seen << s;
        QCOMPARE(seen, appSteps);
        QVERIFY(text.indexOf("initializing [ab_switch]") < text.indexOf("[bootstrap] bootstrap took ["));
        QVERIFY(QFile::exists(home.filePath("com.kestro.dovrem/Tavrel/app.log")));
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
