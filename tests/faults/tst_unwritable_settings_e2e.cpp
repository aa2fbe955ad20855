// A settings file that cannot be written in a folder that can, end to end: the real program,
// offscreen, signed out, against the service stand-in, with `preferences.json` read-only (as
// root: a read-only bind mount of the file in a mount namespace of this process; otherwise its
// write permission taken away). A password sign-in holds for the run: the home page shows and
// stays, and the user hears that the sign-in will not outlast a restart, with the file named,
// drawn on the window once the start-up's own notice (if it had one) has gone. The file is left
// as it was.
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "tests/fixtures/backend_fixture.h"
#include "tests/support/program_window.h"
#include "tests/support/read_only_path.h"
#include "tests/support/rendered_contrast.h"

using tavrel::test::kSettleLimitMs;

class TestUnwritableSettingsEndToEnd : public QObject {
    Q_OBJECT

    tavrel::test::BackendFixture m_backend;
    QTemporaryDir m_home;
    QString m_file;
    QByteArray m_stored;
    tavrel::test::ProgramWindow m_program;

    QString allTexts() const { return m_program.allTexts(); }
    bool signInPageShown() const
    {
        return !tavrel::test::findItems(m_program.root(), [](QQuickItem* i) {
                    return i->objectName() == QLatin1String("loginButton") && tavrel::test::ProgramWindow::shown(i);
                }).isEmpty();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        // No home notice: its dialog would lie over the page whenever it comes.
        m_backend.control(QStringLiteral("/control/support/notice"), nlohmann::ordered_json{{"notice", nullptr}});
        const QString folder = tavrel::test::prepareSignedInHome(m_home.path(), m_backend.apiBaseUrls(),
                                                                 m_backend.caFile(), m_backend.issueToken(7));
        QVERIFY(!folder.isEmpty());
        // Signed out: settings an earlier run kept, no session.
        m_file = folder + QStringLiteral("/preferences.json");
        m_stored = R"({"invite_member_guide_hidden": true})";
        QFile prefs(m_file);
        QVERIFY(prefs.open(QIODevice::WriteOnly | QIODevice::Truncate));
        prefs.write(m_stored);
        prefs.close();
        const QString refused = tavrel::test::makeReadOnly(m_file);
        if (!refused.isEmpty()) QSKIP(qPrintable("the file cannot be made read-only here: " + refused));
        QVERIFY(!QFile(m_file).open(QIODevice::WriteOnly | QIODevice::Append));
    }

    void cleanupTestCase() { m_program.close(); }

    void aSignInHoldsForTheRunAndSaysItIsNotKept()
    {
        QVERIFY(m_program.open());
        QVERIFY2(QTest::qWaitFor([&] { return signInPageShown(); }, kSettleLimitMs), qPrintable(allTexts()));
        // What start-up had to say about the file has gone: what follows is the sign-in's.
        QVERIFY2(QTest::qWaitFor([&] { return !m_program.toastShown(); }, kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(m_program.typeInto(QStringLiteral("accountField"), "13800138000"));
        QVERIFY(m_program.typeInto(QStringLiteral("passwordField"), "123456"));
        QVERIFY(m_program.clickNamed(QStringLiteral("loginButton")));

        const QString notice = QStringLiteral("设置文件无法写入：%1").arg(m_file);
        QVERIFY2(m_program.waitForText(notice, kSettleLimitMs, true), qPrintable(allTexts()));
        QQuickItem* const shown = m_program.itemsWithText(notice, true).first();
        const QString said = shown->property("text").toString();
        QVERIFY2(said.contains(QStringLiteral("登录")) && said.contains(QStringLiteral("重新启动后不会保留")),
                 qPrintable(said));
        // Drawn, readably, once its card has faded in: not a text nothing shows.
        const QPointer<QQuickItem> card(shown);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         if (!card) return false;
                         const QImage image = m_program.window()->grabWindow();
                         const auto ink =
                             tavrel::test::drawnInk(image, tavrel::test::imageBox(card, card->boundingRect(), image));
                         return ink && ink->ratio >= 4.5;
                     },
                     kSettleLimitMs),
                 "the notice is not drawn readably");
        QCOMPARE(m_backend.count("/api/login_pwd"), 1);
        // Signed in for this run: the home page comes and the sign-in page does not come back.
        QVERIFY2(m_program.waitForText(QStringLiteral("连接")), qPrintable(allTexts()));
        QVERIFY2(QTest::qWaitFor([&] { return m_program.itemsWithText(notice, true).isEmpty(); }, kSettleLimitMs),
                 qPrintable(allTexts()));
        QVERIFY2(!signInPageShown() && !m_program.itemsWithText(QStringLiteral("连接")).isEmpty(),
                 qPrintable(allTexts()));
        QFile prefs(m_file);
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        QCOMPARE(prefs.readAll(), m_stored);
    }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestUnwritableSettingsEndToEnd>(argc, argv);
}
#include "tst_unwritable_settings_e2e.moc"
