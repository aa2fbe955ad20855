// Faults from outside, end to end: the real program, offscreen, against the service stand-in,
// the engine library stand-in and the real TavrelCli helper, each made to misbehave through its
// own fault modes. For every fault the screen (or app.log) says what went wrong, the window
// still answers clicks (a retry succeeds once the fault is gone), an oversized answer is cut off
// at the client's cap, and nothing stored is lost: the token, the settings and the profiles.
//
// One program runs per process, so each scenario runs in a child process of its own, in order,
// over one home folder: the later ones start from what the earlier ones stored (a signed-in
// session with a connection profile). Name a scenario on the command line to run it alone.
//
// The executable is built into bin/ beside the program, so that it finds the helper and the
// data folder exactly as the program does.
#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <unistd.h>

#include "app/core/api/http_types.h"
#include "tests/support/program_suite.h"

using tavrel::test::kEngineProxyPort;
using tavrel::test::portOpen;
using json = nlohmann::ordered_json;
using tavrel::test::kSettleLimitMs;

namespace {

/// The scenarios, in the order they build on each other.
const QStringList kScenarios{QStringLiteral("hostileAnswers"), QStringLiteral("connectFailures"),
                             QStringLiteral("startsFromATruncatedDatabase"),
                             QStringLiteral("startsFromACorruptPreferenceStore")};
/// The home folder every scenario of one run shares (set by the parent run).
constexpr const char* kHomeVariable = "TAVREL_FAULTS_HOME";
/// The token the stored session carries; each scenario's stand-in learns it again.
constexpr const char* kToken = "faults-e2e-session-token-0007";

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// `n` brackets deep: `[[[…]]]`.
std::string nested(int depth)
{
    return std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
}

/// A size line of /proc/self/status in bytes ("VmRSS", "VmHWM").
qint64 statusBytes(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string name;
    while (in >> name) {
        if (name == std::string(key) + ":") {
            qint64 kb = 0;
            in >> kb;
            return kb * 1024;
        }
        in.ignore(1 << 16, '\n');
    }
    return -1;
}

// Under AddressSanitizer every allocation carries red zones and shadow memory, and freed blocks
// stay resident in its quarantine, so the same work shows several times the resident growth. The
// bounds still tell a capped body from one read whole (20 MB and more).
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kSanitizerOverhead = 4;
#else
constexpr qint64 kSanitizerOverhead = 1;
#endif

/// Starts a new measure of the peak resident size (VmHWM) from the current one.
void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace

class TestFaultInjectionEndToEnd : public tavrel::test::ProgramSuite {
    Q_OBJECT

    QString m_folder; ///< the program's data folder

    QString file(const QString& name) const { return QDir(m_folder).filePath(name); }
    QByteArray appLog() const { return readAll(file(QStringLiteral("app.log"))); }

    /// What must survive every fault: the session (token and user), every stored preference
    /// (values the program keeps up to date, such as the user record, may change), the settings
    /// file and the profiles.
    struct Stored {
        json session;
        QStringList preferenceKeys;
        QByteArray settings;
        QStringList profiles;
        bool keeps(const Stored& before) const
        {
            return session == before.session && settings == before.settings && profiles == before.profiles
                && std::all_of(before.preferenceKeys.begin(), before.preferenceKeys.end(),
                               [this](const QString& key) { return preferenceKeys.contains(key); });
        }
    };
    Stored stored() const
    {
        Stored s;
        const json prefs = json::parse(readAll(file(QStringLiteral("preferences.json"))).toStdString(), nullptr, false);
        if (prefs.is_object()) {
            s.session =
                json{{"auth_token", prefs.value("auth_token", json())}, {"user_id", prefs.value("user_id", json())}};
            for (const auto& [key, value] : prefs.items()) s.preferenceKeys << QString::fromStdString(key);
        }
        s.settings = readAll(QDir(m_home).filePath(QStringLiteral("settings.json")));
        s.profiles = profileRows();
        return s;
    }
    QStringList profileRows() const
    {
        QStringList rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(file(QStringLiteral("db.sqlite")));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("SELECT * FROM profile_entries ORDER BY id")))
                    while (q.next()) {
                        QStringList values;
                        for (int i = 0; i < q.record().count(); ++i) values << q.value(i).toString();
                        rows << values.join(u'|');
                    }
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return rows;
    }
    static QString describe(const Stored& s)
    {
        return QString::fromStdString(s.session.dump()) + " keys: " + s.preferenceKeys.join(u',') + " | "
            + QString::fromUtf8(s.settings) + " | " + s.profiles.join(u';');
    }

    /// Starts the stand-in service knowing the stored session's token, and points the program at it.
    void startService()
    {
        QVERIFY(m_backend.start());
        m_backend.control(QStringLiteral("/control/token"), json{{"token", kToken}, {"userId", 7}});
        // No home notice: its dialog would lie over the page whenever it comes.
        m_backend.control(QStringLiteral("/control/support/notice"), json{{"notice", nullptr}});
        const QString folder = storeSession(QString::fromLatin1(kToken));
        QVERIFY(!folder.isEmpty());
        m_folder = folder;
    }

    bool openToHome()
    {
        if (!m_program.open()) return false;
        const bool home = m_program.waitForText(QStringLiteral("连接"), kSettleLimitMs);
        if (!home) qWarning() << "no home page:" << m_program.allTexts();
        return home;
    }

    /// The home page's first visit offers a new user the free membership; it is declined.
    void dismissTheGift()
    {
        if (!m_program.waitForText(QStringLiteral("立即领取"), 8000)) return;
        QVERIFY(m_program.click(QStringLiteral("立即领取")));
        QVERIFY(m_program.waitForNoText(QStringLiteral("立即领取"), 10000));
    }

    /// Whether app.log, from byte `from` on, comes to hold a line matching `pattern`.
    bool logGrewWith(qsizetype from, const QString& pattern, int timeoutMs = 10000) const
    {
        const QRegularExpression re(pattern);
        return QTest::qWaitFor([&] { return re.match(QString::fromUtf8(appLog().mid(from))).hasMatch(); }, timeoutMs);
    }

public:
    TestFaultInjectionEndToEnd() : ProgramSuite(kHomeVariable) { }

private slots:
    void initTestCase()
    {
        TAVREL_SKIP_WITHOUT_HELPER();
        // The fault switches of the engine library and the helper: files the scenarios make and
        // remove. Both read the variables in the program's (and the helper's) environment.
        qputenv("LIBCORE_STANDIN_FAIL_START_FILE", QDir(m_home).filePath(QStringLiteral("engine-fails")).toUtf8());
        qputenv("TAVREL_HELPER_EXIT_ON_TUNSTART_FILE", QDir(m_home).filePath(QStringLiteral("helper-dies")).toUtf8());
    }

    void cleanupTestCase() { endProgram(); }

    // Hostile answers to the region list the user reloads. None crashes or hangs the program,
    // an oversized one is cut off at the client's cap, the next reload (fault gone) shows the
    // list, and nothing stored changes. What the page shows follows the answer: a request the
    // transport refuses, or an answer that is no envelope, is the page's failure view (and the
    // transport's refusals a failed request with its cause in app.log); data that cannot be
    // decrypted or read passes on undecrypted and reads as no region at all (the empty view), with
    // the reason in the developer log.
    void hostileAnswers_data()
    {
        QTest::addColumn<QByteArray>("rule"); // the fail-next rule for /api/region_list
        QTest::addColumn<QString>("view"); // what the page then shows
        QTest::addColumn<QString>("logged"); // the cause in app.log's failed-request line
        QTest::addColumn<QString>("developerLog"); // the developer log's warning
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<qint64>("heldAtMost"); // the peak resident growth it may cause

        const QString failed = QStringLiteral("加载失败"), empty = QStringLiteral("暂无可用服务器");
        // An answer refused at the cap says so, not "check the network".
        const QString tooLarge = QStringLiteral("地区列表过大（超过 8 MiB），客户端无法加载");
        const qint64 small = tavrel::api::kApiBodyLimit;
        const auto row = [small](const char* name, json rule, const QString& view, const char* logged,
                                 const char* developerLog, int waitMs = 15000, qint64 heldAtMost = 0) {
            rule["path"] = "/api/region_list";
            rule["times"] = 4;
            QTest::newRow(name) << QByteArray::fromStdString(rule.dump()) << view << QString::fromUtf8(logged)
                                << QString::fromUtf8(developerLog) << waitMs << (heldAtMost ? heldAtMost : small);
        };
        row("garbage", {{"status", 200}, {"body", "<html>\x01\x02 not json at all"}}, failed, "",
            "AES decrypt failed: FormatException: .*syntax error");
        row("20 MB body", {{"status", 200}, {"bodyBytes", 20 * 1024 * 1024}}, tooLarge,
            "cause=ResponseTooLargeException", "");
        // What the reply holds up to the cap (its read buffer is twice the cap), what the network
        // thread read meanwhile, a buffer's copy while it grows and the pages' own work stay well
        // below an endless body, which would be read at loopback speed for 15 s (gigabytes).
        row("endless body", {{"status", 200}, {"stream", "endless"}}, tooLarge, "cause=ResponseTooLargeException", "",
            15000, 6 * tavrel::api::kApiBodyLimit);
        // The product's own overall limit of 30 s runs out. The page's 30 s of busy animation
        // leave freed blocks in the sanitizer's quarantine, which show as resident growth of
        // their own (some 26 MB here), whatever the body.
        row("trickle", {{"status", 200}, {"stream", "trickle"}, {"trickleMs", 300}}, failed,
            "cause=DeadlineExceededException", "", 45000, 6 * tavrel::api::kApiBodyLimit);
        row("100000 deep", {{"status", 200}, {"body", nested(100000)}}, failed, "",
            "AES decrypt failed: FormatException: JSON nested deeper than 256 levels");
        row("100000 deep in data", {{"status", 200}, {"dataText", nested(100000)}}, empty, "",
            "AES decrypt failed: FormatException: JSON nested deeper than 256 levels");
        row("code a text", {{"status", 200}, {"body", json{{"errCode", "0"}, {"msg", 1}, {"data", nullptr}}}}, failed,
            "", "");
        row("data an object", {{"status", 200}, {"body", json{{"errCode", 0}, {"msg", "ok"}, {"data", {{"a", 1}}}}}},
            empty, "", "");
        row("fields missing", {{"status", 200}, {"body", json::object()}}, failed, "", "");
    }

    void hostileAnswers()
    {
        QFETCH(QByteArray, rule);
        QFETCH(QString, view);
        QFETCH(QString, logged);
        QFETCH(QString, developerLog);
        QFETCH(int, waitMs);
        QFETCH(qint64, heldAtMost);

        if (!m_program.window()) {
            startService();
            QVERIFY(openToHome());
            dismissTheGift();
            QVERIFY(m_program.click(QStringLiteral("菜单")));
            QVERIFY(m_program.click(QStringLiteral("地区列表")));
        }
        // A row that failed half-way leaves neither its fault nor its failure view to the next one.
        m_backend.reset();
        if (!m_program.waitForText(QStringLiteral("日本"), 1000)
            && m_program.waitForText(QStringLiteral("重新加载"), 100))
            QVERIFY(m_program.click(QStringLiteral("重新加载")));
        QVERIFY2(m_program.waitForText(QStringLiteral("日本")), qPrintable(m_program.allTexts()));
        const Stored before = stored();
        const qsizetype logFrom = appLog().size();
        m_backend.reset();
        m_backend.failNext(json::parse(rule.toStdString()));
        resetPeakResident();
        const qint64 residentBefore = statusBytes("VmRSS");
        if (!developerLog.isEmpty()) QTest::ignoreMessage(QtWarningMsg, QRegularExpression(developerLog));

        QVERIFY(m_program.clickNamed(QStringLiteral("server-list-refresh")));
        QVERIFY2(m_program.waitForText(view, waitMs), qPrintable(m_program.allTexts()));
        if (!logged.isEmpty())
            QVERIFY2(
                logGrewWith(logFrom, QStringLiteral("request failed: GET https://[^ ]*/api/region_list .*") + logged),
                appLog().mid(logFrom).right(3000).constData());
        // A refused answer is not tried again: the same would come back.
        QCOMPARE(m_backend.count("/api/region_list"), 1);
        // Memory: a declared length over the cap is refused before any of the body is read; an
        // endless body stops being read just past the cap. The program runs in this process, so
        // its peak resident size since the refresh tells what it held.
        const qint64 held = statusBytes("VmHWM") - residentBefore;
        QVERIFY2(held < heldAtMost * kSanitizerOverhead, qPrintable(QStringLiteral("%1 bytes held").arg(held)));

        // The fault gone, the page's own retry (its refresh button on the empty view) loads the list.
        m_backend.reset();
        if (view == QStringLiteral("加载失败")) QVERIFY(m_program.click(QStringLiteral("重新加载")));
        else QVERIFY(m_program.clickNamed(QStringLiteral("server-list-refresh")));
        QVERIFY2(m_program.waitForText(QStringLiteral("日本")), qPrintable(m_program.allTexts()));
        const Stored after = stored();
        QVERIFY2(after.keeps(before), qPrintable(describe(before) + "\n" + describe(after)));
    }

    // The connection fails half-way: the engine library refuses to start, or the helper dies
    // after the connect began. The screen says so, the next connect (fault gone) connects.
    void connectFailures_data()
    {
        QTest::addColumn<QString>("switchFile"); // made to cause the fault, removed to end it
        QTest::addColumn<QString>("logged");
        QTest::newRow("engine fails start")
            << QStringLiteral("engine-fails") << QStringLiteral("engine crashed at start");
        QTest::newRow("helper dies mid-connect")
            << QStringLiteral("helper-dies") << QStringLiteral("start tun service");
    }

    void connectFailures()
    {
        QFETCH(QString, switchFile);
        QFETCH(QString, logged);
        if (!m_program.window()) {
            startService();
            QVERIFY(openToHome());
            dismissTheGift();
            // A first connection stores its profile, which the faults must leave alone.
            QVERIFY(m_program.click(QStringLiteral("连接")));
            QVERIFY2(m_program.waitForText(QStringLiteral("已连接"), kSettleLimitMs), qPrintable(m_program.allTexts()));
            QVERIFY(m_program.click(QStringLiteral("已连接")));
            QVERIFY2(m_program.waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(m_program.allTexts()));
        }
        const Stored before = stored();
        const qsizetype logFrom = appLog().size();
        const QString switchPath = QDir(m_home).filePath(switchFile);
        {
            QFile f(switchPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("start service: engine crashed at start\n");
        }

        QVERIFY(m_program.click(QStringLiteral("连接")));
        QVERIFY2(m_program.waitForText(QStringLiteral("连接失败"), kSettleLimitMs), qPrintable(m_program.allTexts()));
        QVERIFY2(m_program.waitForText(QStringLiteral("网络核心启动失败，请重试；若仍失败，请将 app.log 发给客服。")),
                 qPrintable(m_program.allTexts()));
        QVERIFY2(logGrewWith(logFrom, logged), appLog().mid(logFrom).right(3000).constData());
        QVERIFY(!portOpen(kEngineProxyPort));
        QVERIFY(m_program.click(QStringLiteral("确定")));
        QVERIFY(m_program.waitForNoText(QStringLiteral("连接失败")));

        QFile::remove(switchPath);
        QVERIFY(m_program.click(QStringLiteral("重试")));
        QVERIFY2(m_program.waitForText(QStringLiteral("已连接"), kSettleLimitMs), qPrintable(m_program.allTexts()));
        QVERIFY(portOpen(kEngineProxyPort));
        QVERIFY(m_program.click(QStringLiteral("已连接")));
        QVERIFY2(m_program.waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(m_program.allTexts()));
        const Stored after = stored();
        QVERIFY2(after.keeps(before), qPrintable(describe(before) + "\n" + describe(after)));
    }

    // A database cut short (a crash or a full disk mid-write) is kept aside at start, a fresh one
    // starts, the session and settings stay: the user is still signed in and can connect.
    void startsFromATruncatedDatabase()
    {
        m_folder = QDir(m_home).filePath(QStringLiteral("data/com.kestro.dovrem/Tavrel"));
        const QString db = file(QStringLiteral("db.sqlite"));
        if (QFileInfo(db).size() < 8192) QSKIP("needs the database of an earlier scenario: run the whole suite");
        QFile cut(db);
        QVERIFY(cut.resize(cut.size() / 2));
        const QByteArray truncated = readAll(db);
        const json preferences = json::parse(readAll(file(QStringLiteral("preferences.json"))).toStdString());

        startService();
        QVERIFY(openToHome());
        QVERIFY2(logGrewWith(0, QStringLiteral("unreadable database kept as db.sqlite.corrupt.1, starting a new one")),
                 appLog().right(3000).constData());
        QCOMPARE(readAll(db + QStringLiteral(".corrupt.1")), truncated);
        // A connection id an earlier run left stored is reported stopped at start and goes, and
        // the user record is refreshed from the service once the home page asks for it (this
        // stand-in knows the user afresh); the rest stays as it was.
        json after = json::parse(readAll(file(QStringLiteral("preferences.json"))).toStdString());
        json before = preferences;
        for (const char* key : {"vpn_connect_id", "user_info"}) {
            after.erase(key);
            before.erase(key);
        }
        QVERIFY2(after == before, json::diff(before, after).dump().c_str());
        dismissTheGift();

        QVERIFY(m_program.click(QStringLiteral("连接")));
        QVERIFY2(m_program.waitForText(QStringLiteral("已连接"), kSettleLimitMs), qPrintable(m_program.allTexts()));
        QVERIFY(m_program.click(QStringLiteral("已连接")));
        QVERIFY2(m_program.waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(m_program.allTexts()));
    }

    // A preference store that is no JSON is kept aside byte for byte at start, a fresh one
    // starts (so the session it held is gone and the user signs in again, told why), the
    // settings and the profiles stay.
    void startsFromACorruptPreferenceStore()
    {
        m_folder = QDir(m_home).filePath(QStringLiteral("data/com.kestro.dovrem/Tavrel"));
        QVERIFY(QDir().mkpath(m_folder));
        const QStringList profiles = profileRows();
        const QByteArray garbage = QByteArray("{\"auth_token\": \"faults-e2e") + '\0' + "\x01 <<<< not json";
        startService();
        {
            QFile prefs(file(QStringLiteral("preferences.json")));
            QVERIFY(prefs.open(QIODevice::WriteOnly | QIODevice::Truncate));
            prefs.write(garbage);
        }
        const QByteArray settings = readAll(QDir(m_home).filePath(QStringLiteral("settings.json")));

        QVERIFY(m_program.open());
        QVERIFY2(logGrewWith(0,
                             QStringLiteral("preferences reset to their defaults; the signed-in account is signed out"),
                             30000),
                 appLog().right(3000).constData());
        // The user hears it once, on screen: the settings were reset.
        QVERIFY2(
            m_program.waitForText(QStringLiteral("设置文件无法读取，已恢复为默认设置，请重新登录。"), kSettleLimitMs),
            qPrintable(m_program.allTexts()));
        QVERIFY2(m_program.waitForText(QStringLiteral("登录"), kSettleLimitMs, true), qPrintable(m_program.allTexts()));
        QCOMPARE(readAll(file(QStringLiteral("preferences.json.corrupt.1"))), garbage);
        QCOMPARE(readAll(QDir(m_home).filePath(QStringLiteral("settings.json"))), settings);
        QCOMPARE(profileRows(), profiles);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tavrel::test::setUpProgramApplication(app);
    int rc = 0;
    const QStringList args = app.arguments();
    const bool named = std::any_of(args.begin() + 1, args.end(), [](const QString& a) { return !a.startsWith(u'-'); });
    if (!named && !qEnvironmentVariableIsSet(kHomeVariable)) {
        // Each scenario in a process of its own, over one home folder.
        QTemporaryDir home;
        qputenv(kHomeVariable, home.path().toUtf8());
        for (const QString& scenario : kScenarios) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), args.mid(1) + QStringList{scenario});
            child.waitForFinished(-1);
            if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) rc = 1;
        }
    } else {
        TestFaultInjectionEndToEnd test;
        rc = QTest::qExec(&test, argc, argv);
    }
    tavrel::test::endProgramTest(rc);
}
#include "tst_fault_injection_e2e.moc"
