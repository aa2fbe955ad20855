#include <QTest>

#include "app/core/i18n/translations.h"
#include "app/feature/desktop/notifier/desktop_connection_error_notice.h"

using namespace tavrel;
using namespace tavrel::desktop;

namespace {

using Message = std::optional<QString>;

/// The page around the notice: a frame queue, what is on top, the state now, and the dialogs.
struct Page {
    std::vector<std::function<void()>> frame;
    bool onTop = true;
    Message current;
    QStringList shown; // text keys, in order
    std::function<void()> closeDialog;

    DesktopConnectionErrorNoticeHost host()
    {
        return {
            [this](std::function<void()> fn) { frame.push_back(std::move(fn)); },
            [this] { return onTop; },
            [this] { return current; },
            [this](QString title, QString text, std::function<void()> closed) {
                QCOMPARE(title, QStringLiteral("desktopConnectionError.title"));
                shown << text;
                closeDialog = std::move(closed);
            },
        };
    }
    /// The page shows `state` (rebuilds the notice with it).
    void show(DesktopConnectionErrorNotice& notice, Message state)
    {
        current = state;
        notice.observe(state);
    }
    void drawFrame()
    {
        auto due = std::move(frame);
        frame.clear();
        for (auto& fn : due) fn();
    }
};

} // namespace

class TestDesktopErrorNotice : public QObject {
    Q_OBJECT

private slots:
    // Each step: "E:<message>" an error state, "-" a state without error, "F" a drawn frame,
    // "C" the dialog closes, "covered"/"uncovered" another page over the home page,
    // "now:<message>" / "now:-" the notifier's state changes without a rebuild.
    void observeRules_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("dialogs");
        const QString helper = "desktopTun.helperMissing";
        QTest::newRow("one error shows once")
            << QStringList{"E:" + helper, "F"} << QStringList{"desktopConnectionError.helperMissing"};
        QTest::newRow("same error twice shows one dialog") << QStringList{"E:" + helper, "F", "C", "E:" + helper, "F"}
                                                           << QStringList{"desktopConnectionError.helperMissing"};
        QTest::newRow("error, clear, same error shows twice")
            << QStringList{"E:" + helper, "F", "C", "-", "F", "E:" + helper, "F"}
            << QStringList{"desktopConnectionError.helperMissing", "desktopConnectionError.helperMissing"};
        QTest::newRow("replaced before the frame shows nothing")
            << QStringList{"E:" + helper, "-", "F"} << QStringList{};
        QTest::newRow("newer error before the frame shows only it")
            << QStringList{"E:" + helper, "E:desktopTun.portOccupied", "F"}
            << QStringList{"desktopConnectionError.portOccupied"};
        QTest::newRow("state read at the frame differs") << QStringList{"E:" + helper, "now:-", "F"} << QStringList{};
        QTest::newRow("covered page shows nothing, not even later")
            << QStringList{"covered", "E:" + helper, "F", "uncovered", "F"} << QStringList{};
        QTest::newRow("never stacked: a new error while showing is remembered only")
            << QStringList{"E:" + helper, "F", "E:desktopTun.routeConflict", "F", "C", "F"}
            << QStringList{"desktopConnectionError.helperMissing"};
        QTest::newRow("after closing, a newer error shows")
            << QStringList{"E:" + helper, "F", "C", "E:desktopTun.routeConflict", "F"}
            << QStringList{"desktopConnectionError.helperMissing", "desktopConnectionError.routeConflict"};
        QTest::newRow("plain error text gets the general text")
            << QStringList{"E:请先选择服务器", "F"} << QStringList{"desktopConnectionError.unknown"};
        QTest::newRow("permission error is no error") << QStringList{"-", "F"} << QStringList{};
    }

    void observeRules()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, dialogs);
        Page page;
        DesktopConnectionErrorNotice notice(page.host());
        for (const QString& step : steps) {
            if (step.startsWith("E:")) page.show(notice, step.mid(2));
            else if (step == "-") page.show(notice, std::nullopt);
            else if (step == "F") page.drawFrame();
            else if (step == "C") page.closeDialog();
            else if (step == "covered") page.onTop = false;
            else if (step == "uncovered") page.onTop = true;
            else if (step == "now:-") page.current = std::nullopt;
            else QFAIL(qPrintable("unknown step " + step));
        }
        QCOMPARE(page.shown, dialogs);
    }

    void errorMessageOfEachState()
    {
        using S = vpn::VpnConnectionState;
        QCOMPARE(desktopConnectionErrorMessage(S(S::Error{"desktopTun.routeConflict"})),
                 Message("desktopTun.routeConflict"));
        QCOMPARE(desktopConnectionErrorMessage(S(S::Error{""})), Message(""));
        QCOMPARE(desktopConnectionErrorMessage(S(S::PermissionError{403, "需要会员"})), Message());
        QCOMPARE(desktopConnectionErrorMessage(S(S::Disconnected{})), Message());
        QCOMPARE(desktopConnectionErrorMessage(S(S::Initial{})), Message());
    }

    void unmountedNoticeShowsNothing()
    {
        Page page;
        auto notice = std::make_unique<DesktopConnectionErrorNotice>(page.host());
        page.show(*notice, QStringLiteral("desktopTun.helperTimeout"));
        notice.reset();
        page.drawFrame();
        QVERIFY(page.shown.isEmpty());
    }

    void textKeys_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("key");
        for (const char* code : {"helperMissing", "helperUnreadable", "helperInvalidFormat", "helperIncompatible",
                                 "helperArchitectureMismatch", "installRequired", "routeConflict",
                                 "authorizationCancelled", "helperLaunchFailed", "helperTimeout", "portOccupied",
                                 "helperVerificationFailed", "coreStartFailed", "dataFolderUnwritable"})
            QTest::newRow(code) << QStringLiteral("desktopTun.") + code
                                << QStringLiteral("desktopConnectionError.") + code;
        QTest::newRow("key without a text") << "desktopTun.unknown"
                                            << "desktopConnectionError.unknown";
        QTest::newRow("key with a suffix") << "desktopTun.helperMissing "
                                           << "desktopConnectionError.unknown";
        QTest::newRow("other letter case") << "desktopTun.HelperMissing"
                                           << "desktopConnectionError.unknown";
        QTest::newRow("the text key itself") << "desktopConnectionError.title"
                                             << "desktopConnectionError.unknown";
        QTest::newRow("prefix alone") << "desktopTun."
                                      << "desktopConnectionError.unknown";
        QTest::newRow("plain text") << "连接超时"
                                    << "desktopConnectionError.unknown";
    }

    void textKeys()
    {
        QFETCH(QString, message);
        QFETCH(QString, key);
        QCOMPARE(desktopConnectionErrorTextKey(message), key);
        // Every key the notice can pick has a text in both languages.
        QVERIFY(!buildTranslations(AppLocale::zh)->text(key).isEmpty());
        QVERIFY(!buildTranslations(AppLocale::en)->text(key).isEmpty());
    }
};

QTEST_MAIN(TestDesktopErrorNotice)
#include "tst_desktop_error_notice.moc"
