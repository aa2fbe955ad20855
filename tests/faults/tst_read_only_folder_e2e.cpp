// A data folder that cannot be written, end to end: the real program, offscreen, signed in
// against the service stand-in, on a data folder mounted read-only (as root: a read-only bind
// mount in a mount namespace of this process; otherwise the folder's write permission taken
// away). The start says once, with the folder's path, that the folder cannot be written; it
// keeps running on what it reads (the stored session: the home page shows); no "连接失败"
// comes without a click; a click on "连接" names the cause and sends nothing to the service.
// The folder holds the lock of an earlier run whose process is gone, as any used folder does:
// that lock does not stop the start.
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

#include "tests/fixtures/backend_fixture.h"
#include "tests/support/program_window.h"
#include "tests/support/read_only_path.h"

using tavrel::test::kSettleLimitMs;

class TestReadOnlyFolderEndToEnd : public QObject {
    Q_OBJECT

    tavrel::test::BackendFixture m_backend;
    QTemporaryDir m_home;
    QString m_folder;
    tavrel::test::ProgramWindow m_program;

    QString allTexts() const { return m_program.allTexts(); }
    bool shows(const QString& text, bool partial = false) const
    {
        return !m_program.itemsWithText(text, partial).isEmpty();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        // No home notice: its dialog would lie over the page whenever it comes.
        m_backend.control(QStringLiteral("/control/support/notice"), nlohmann::ordered_json{{"notice", nullptr}});
        m_folder = tavrel::test::prepareSignedInHome(m_home.path(), m_backend.apiBaseUrls(), m_backend.caFile(),
                                                     m_backend.issueToken(7));
        QVERIFY(!m_folder.isEmpty());
        // Any folder an earlier run used holds its lock: here one naming a process that is gone.
        const QString lockPath = m_folder + QStringLiteral("/instance.lock");
        QByteArray lock;
        {
            QLockFile taken(lockPath);
            QVERIFY(taken.tryLock(0));
            QFile written(lockPath);
            QVERIFY(written.open(QIODevice::ReadOnly));
            lock = written.readAll();
        }
        QFile leftover(lockPath);
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("999999999" + lock.mid(lock.indexOf('\n')));
        leftover.close();
        const QString refused = tavrel::test::makeReadOnly(m_folder);
        if (!refused.isEmpty()) QSKIP(qPrintable("the folder cannot be made read-only here: " + refused));
        QVERIFY(!QFile(m_folder + QStringLiteral("/probe")).open(QIODevice::WriteOnly));
    }

    void cleanupTestCase() { m_program.close(); }

    void startsReadOnlyAndSaysWhyAConnectCannotBeMade()
    {
        QVERIFY(m_program.open());
        // Signed in from what the folder holds.
        QVERIFY2(m_program.waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(allTexts()));
        // Said once, plainly, with the folder's path.
        const QString notice = QStringLiteral("数据文件夹无法写入：%1").arg(m_folder);
        QVERIFY2(m_program.waitForText(notice, kSettleLimitMs, true), qPrintable(allTexts()));
        // Whole: the path and what to do about it, nothing cut.
        const auto toast = m_program.itemsWithText(notice, true);
        QVERIFY(!toast.isEmpty());
        QVERIFY(toast.first()->property("text").toString().endsWith(QStringLiteral("后重新启动。")));
        QVERIFY2(!toast.first()->property("truncated").toBool(), "the notice is cut");
        // No connect failure without a click: the engine that could not start is no failure
        // of a connection. (Before, the dialog came with the first frames.)
        QVERIFY2(!QTest::qWaitFor([&] { return shows(QStringLiteral("连接失败")); }, 3000), qPrintable(allTexts()));
        m_program.takeGiftIfOffered();

        const int nodeRequests = m_backend.count("/api/node_list") + m_backend.count("/api/auto_node_list");
        QVERIFY2(m_program.click(QStringLiteral("连接")), qPrintable(allTexts()));
        QVERIFY2(m_program.waitForText(QStringLiteral("连接失败"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY2(shows(QStringLiteral("数据文件夹无法写入，连接所需的配置无法保存"), true), qPrintable(allTexts()));
        QVERIFY(!shows(QStringLiteral("app.log"), true));
        QCOMPARE(m_backend.count("/api/node_list") + m_backend.count("/api/auto_node_list"), nodeRequests);
        QCOMPARE(m_backend.count("/api/start_connect"), 0);
        // 确定 lies where 连接 did: the click is a user's next one, not the second of a double
        // click (that one the dialog rightly keeps from its button).
        QVERIFY2(m_program.click(QStringLiteral("确定")), qPrintable(allTexts()));
        QVERIFY2(m_program.waitForNoText(QStringLiteral("连接失败")), qPrintable(allTexts()));
    }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestReadOnlyFolderEndToEnd>(argc, argv);
}
#include "tst_read_only_folder_e2e.moc"
