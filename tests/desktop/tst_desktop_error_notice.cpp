#include <QTest>

#include "app/core/i18n/translations.h"
#include "app/feature/desktop/notifier/desktop_connection_error_notice.h"

using namespace tavrel;
using namespace tavrel::desktop;

namespace {

using Failure = std::optional<vpn::VpnConnectionFailure>;
using vpn::DesktopTunUserError;

constexpr DesktopTunUserError kAllUserErrors[] = {
    DesktopTunUserError::helperMissing,
    DesktopTunUserError::helperUnreadable,
    DesktopTunUserError::helperInvalidFormat,
    DesktopTunUserError::helperIncompatible,
    DesktopTunUserError::helperArchitectureMismatch,
    DesktopTunUserError::installRequired,
    DesktopTunUserError::routeConflict,
    DesktopTunUserError::authorizationCancelled,
    DesktopTunUserError::helperLaunchFailed,
    DesktopTunUserError::helperTimeout,
    DesktopTunUserError::portOccupied,
    DesktopTunUserError::helperVerificationFailed,
    DesktopTunUserError::coreStartFailed,
    DesktopTunUserError::coreStopFailed,
    DesktopTunUserError::dataFolderUnwritable,
    DesktopTunUserError::unknown,
};

/// "T:<name>" a desktop TUN failure by its name, "E:<text>" a failure told as a text.
vpn::VpnConnectionFailure failureOf(const QString& step)
{
    if (step.startsWith("T:"))
        for (const DesktopTunUserError e : kAllUserErrors)
            if (vpn::desktopTunUserErrorName(e) == step.mid(2)) return e;
    return step.mid(2);
}

/// The page around the notice: a frame queue, what is on top, the state now, and the dialogs.
struct Page {
    std::vector<std::function<void()>> frame;
    bool onTop = true;
    Failure current;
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
    void show(DesktopConnectionErrorNotice& notice, Failure state)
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
    // Each step: "T:<failure>" / "E:<text>" an error state, "-" a state without error, "F" a
    // drawn frame, "C" the dialog closes, "covered"/"uncovered" another page over the home page,
    // "now:-" the notifier's state changes without a rebuild.
    void observeRules_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("dialogs");
        const QString helper = "T:helperMissing";
        QTest::newRow("one error shows once")
            << QStringList{helper, "F"} << QStringList{"desktopConnectionError.helperMissing"};
        QTest::newRow("same error twice shows one dialog")
            << QStringList{helper, "F", "C", helper, "F"} << QStringList{"desktopConnectionError.helperMissing"};
        QTest::newRow("error, clear, same error shows twice")
            << QStringList{helper, "F", "C", "-", "F", helper, "F"}
            << QStringList{"desktopConnectionError.helperMissing", "desktopConnectionError.helperMissing"};
        QTest::newRow("replaced before the frame shows nothing") << QStringList{helper, "-", "F"} << QStringList{};
        QTest::newRow("newer error before the frame shows only it")
            << QStringList{helper, "T:portOccupied", "F"} << QStringList{"desktopConnectionError.portOccupied"};
        QTest::newRow("state read at the frame differs") << QStringList{helper, "now:-", "F"} << QStringList{};
        QTest::newRow("covered page shows nothing, not even later")
            << QStringList{"covered", helper, "F", "uncovered", "F"} << QStringList{};
        QTest::newRow("never stacked: a new error while showing is remembered only")
            << QStringList{helper, "F", "T:routeConflict", "F", "C", "F"}
            << QStringList{"desktopConnectionError.helperMissing"};
        QTest::newRow("after closing, a newer error shows")
            << QStringList{helper, "F", "C", "T:routeConflict", "F"}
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
            if (step.startsWith("E:") || step.startsWith("T:")) page.show(notice, failureOf(step));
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
        QCOMPARE(desktopConnectionFailure(S(S::Error{DesktopTunUserError::routeConflict})),
                 Failure(DesktopTunUserError::routeConflict));
        QCOMPARE(desktopConnectionFailure(S(S::Error{""})), Failure(""));
        QCOMPARE(desktopConnectionFailure(S(S::PermissionError{403, "需要会员"})), Failure());
        QCOMPARE(desktopConnectionFailure(S(S::Disconnected{})), Failure());
        QCOMPARE(desktopConnectionFailure(S(S::Initial{})), Failure());
    }

    void unmountedNoticeShowsNothing()
    {
        Page page;
        auto notice = std::make_unique<DesktopConnectionErrorNotice>(page.host());
        page.show(*notice, DesktopTunUserError::helperTimeout);
        notice.reset();
        page.drawFrame();
        QVERIFY(page.shown.isEmpty());
    }

    void textKeys_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("key");
        for (const DesktopTunUserError e : kAllUserErrors) {
            const QString name = vpn::desktopTunUserErrorName(e);
            const bool ownText = e != DesktopTunUserError::coreStopFailed && e != DesktopTunUserError::unknown;
            QTest::newRow(qPrintable(name))
                << "T:" + name << "desktopConnectionError." + (ownText ? name : QStringLiteral("unknown"));
        }
        // A text is the user's text, even one that reads like a failure's key.
        QTest::newRow("key-like text") << "E:desktopTun.helperMissing"
                                       << "desktopConnectionError.unknown";
        QTest::newRow("plain text") << "E:连接超时"
                                    << "desktopConnectionError.unknown";
    }

    void textKeys()
    {
        QFETCH(QString, step);
        QFETCH(QString, key);
        QCOMPARE(vpn::desktopConnectionErrorTextKey(failureOf(step)), key);
        // Every key the notice can pick has a text in both languages.
        QVERIFY(!buildTranslations(AppLocale::zh)->text(key).isEmpty());
        QVERIFY(!buildTranslations(AppLocale::en)->text(key).isEmpty());
    }
};

QTEST_MAIN(TestDesktopErrorNotice)
#include "tst_desktop_error_notice.moc"
