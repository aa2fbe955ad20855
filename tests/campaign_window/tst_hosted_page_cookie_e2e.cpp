// A hosted page's site data outlives the program: the real program, as a process of its own under
// Xvfb, opens the drawer's "在线客服" by clicks; the page sets a persistent cookie, and the program
// is ended by SIGTERM once the page's own later request shows the cookie in the jar (exit code 0,
// no sanitizer report). Started again on the same home folder, the program opens the page again,
// and its very first request for it carries the cookie.

#include <QProcess>
#include <QTest>

#include <csignal>

#include "tests/support/process_output.h"
#include "tests/support/program_suite.h"

using namespace tavrel::test;

class TestHostedPageCookie : public ProgramSuite {
    Q_OBJECT

    static constexpr const char* kCookie = "cs_visitor=1";

public:
    // TAVREL_COOKIE_HOME names a home folder to keep, to look at what the two runs left.
    TestHostedPageCookie() : ProgramSuite("TAVREL_COOKIE_HOME") { }

private:
    /// The value of `request`'s header `name` (any case); empty when it has none.
    static QByteArray header(const nlohmann::json& request, const char* name)
    {
        const nlohmann::json headers = request.value("headers", nlohmann::json::object());
        for (const auto& [key, value] : headers.items())
            if (QByteArray::fromStdString(key).compare(name, Qt::CaseInsensitive) == 0 && value.is_string())
                return QByteArray::fromStdString(value.get<std::string>());
        return {};
    }

    /// The web view's requests to the page host for `path`, oldest first. The program resolves
    /// the service's redirect itself and may read the page on the way; the web engine alone
    /// says what the request is for (Sec-Fetch-Dest).
    std::vector<nlohmann::json> pageRequests(const std::string& path)
    {
        std::vector<nlohmann::json> out;
        for (const auto& entry : m_backend.log())
            if (entry.value("server", "") == "pages" && entry.value("path", "") == path
                && !header(entry, "Sec-Fetch-Dest").isEmpty())
                out.push_back(entry);
        return out;
    }

    /// Whether `request` came with the page's cookie among its Cookie header's items.
    static bool carriesCookie(const nlohmann::json& request)
    {
        for (const QByteArray& item : header(request, "Cookie").split(';'))
            if (item.trimmed() == kCookie) return true;
        return false;
    }

    /// Starts the program with the driver that opens the customer-service page, and waits until
    /// it says the page's window is shown.
    void openSupportPage(QProcess& driver, QByteArray& output, bool takeGift)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVREL_DRIVER_END"), QStringLiteral("none"));
        env.insert(QStringLiteral("TAVREL_DRIVER_OPEN"), QStringLiteral("support"));
        if (takeGift) env.insert(QStringLiteral("TAVREL_DRIVER_GIFT"), QStringLiteral("1"));
        // The machine has no network and no GPU.
        if (!env.contains(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")))
            env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                       QStringLiteral("--disable-gpu --disable-background-networking"));
        driver.setProcessEnvironment(env);
        driver.setProcessChannelMode(QProcess::MergedChannels);
        driver.start(QStringLiteral(TAVREL_DRIVER), {});
        QVERIFY(driver.waitForStarted());
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         output += driver.readAll();
                         return output.contains("driver: page open") || output.contains("driver: failed")
                             || driver.state() == QProcess::NotRunning;
                     },
                     kSettleLimitMs * 2)
                     && output.contains("driver: page open"),
                 output.right(4000).constData());
    }

    /// Ends the program by SIGTERM: it must end by itself, with 0 and no sanitizer report.
    static void terminate(QProcess& driver, QByteArray& output)
    {
        ::kill(pid_t(driver.processId()), SIGTERM);
        QVERIFY2(QTest::qWaitFor([&] { return driver.state() == QProcess::NotRunning; }, kSettleLimitMs),
                 "the program did not end");
        output += driver.readAll();
        QVERIFY2(driver.exitStatus() == QProcess::NormalExit && driver.exitCode() == 0, excerpt(output).constData());
        QVERIFY2(!sanitizerReported(output), excerpt(output).constData());
    }

private slots:
    void initTestCase()
    {
        TAVREL_SKIP_WITHOUT_HELPER();
        QVERIFY(!startSignedIn().isEmpty());
    }
    void cleanupTestCase() { shutDownHelper(m_home); }

    void aPagesCookieSurvivesSigterm()
    {
        QProcess first;
        QByteArray output;
        openSupportPage(first, output, true);
        if (QTest::currentTestFailed()) return;
        // The page's image is asked for once its document came with the cookie: the jar has it.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const auto seen = pageRequests("/pages/customer-service-seen");
                         return std::any_of(seen.begin(), seen.end(), carriesCookie);
                     },
                     kSettleLimitMs),
                 m_backend.log().dump(1).c_str());
        const auto before = pageRequests("/pages/customer-service");
        QVERIFY(!before.empty());
        QVERIFY(!carriesCookie(before.front()));
        terminate(first, output);
        if (QTest::currentTestFailed()) return;

        QProcess second;
        QByteArray secondOutput;
        openSupportPage(second, secondOutput, false);
        if (QTest::currentTestFailed()) return;
        QVERIFY(QTest::qWaitFor([&] { return pageRequests("/pages/customer-service").size() > before.size(); },
                                kSettleLimitMs));
        const auto after = pageRequests("/pages/customer-service");
        QVERIFY2(carriesCookie(after[before.size()]), after[before.size()].dump(1).c_str());
        terminate(second, secondOutput);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestHostedPageCookie test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_hosted_page_cookie_e2e.moc"
