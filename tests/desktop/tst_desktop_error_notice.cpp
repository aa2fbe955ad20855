#include <QTest>

#include "app/core/i18n/translations.h"
#include "app/feature/desktop/notifier/desktop_connection_error_notice.h"

using namespace tavrel;
using namespace tavrel::desktop;

namespace {

using Failure = std::optional<vpn::VpnConnectionFailure>;
using vpn::DesktopTunUserError;

using vpn::DesktopTunFailureCode;
using vpn::DesktopTunFinding;

/// Every desktop TUN failure the user can hear of: each code of the service, each finding.
const std::vector<DesktopTunUserError> kAllUserErrors = {
    DesktopTunFailureCode::helperMissing,          DesktopTunFinding::helperUnreadable,
    DesktopTunFinding::helperInvalidFormat,        DesktopTunFailureCode::helperIncompatible,
    DesktopTunFinding::helperArchitectureMismatch, DesktopTunFinding::installRequired,
    DesktopTunFailureCode::routeConflict,          DesktopTunFailureCode::authorizationCancelled,
    DesktopTunFailureCode::helperLaunchFailed,     DesktopTunFailureCode::helperTimeout,
    DesktopTunFailureCode::portOccupied,           DesktopTunFailureCode::helperVerificationFailed,
    DesktopTunFailureCode::coreStartFailed,        DesktopTunFailureCode::coreStopFailed,
    DesktopTunFailureCode::helperUnresponsive,     DesktopTunFinding::dataFolderUnwritable,
    DesktopTunFinding::startStopUnconfirmed,       DesktopTunFinding::unknown,
};

/// "T:<name>" a desktop TUN failure by its name, "D:<reason>" a dropped connection, "L" a line
/// that is gone, "E:<text>" a failure told in the engine's words, "S" a connect step's failure,
/// "U" a disconnect whose tunnel stop the helper did not confirm.
vpn::VpnConnectionFailure failureOf(const QString& step)
{
    namespace f = vpn::failure;
    if (step.startsWith("T:"))
        for (const DesktopTunUserError e : kAllUserErrors)
            if (vpn::desktopTunUserErrorName(e) == step.mid(2)) return e;
    if (step == "D:helperStopped") return f::Dropped::helperStopped;
    if (step == "D:helperPortTaken") return f::Dropped::helperPortTaken;
    if (step == "D:helperUnverified") return f::Dropped::helperUnverified;
    if (step == "D:helperNotAnswering") return f::Dropped::helperNotAnswering;
    if (step == "D:helperNotAnsweringTunnelStopped") return f::Dropped::helperNotAnsweringTunnelStopped;
    if (step == "U") return f::StopFailed{QStringLiteral("连接服务没有确认隧道已关闭，隧道可能仍在运行"), false, true};
    if (step == "L") return f::LineGone{QStringLiteral("9")};
    if (step.startsWith("E:")) return f::engineFailureOf(step.mid(2));
    return f::Step::noServerChosen;
}

/// The page around the notice: a frame queue, what is on top, the state now, and the dialogs.
struct Page {
    std::vector<std::function<void()>> frame;
    bool onTop = true;
    Failure current;
    QStringList shown; // text keys, in order; "~<key>" where a shown dialog's words changed
    QStringList titles; // title keys, in order
    std::function<void()> closeDialog;

    DesktopConnectionErrorNoticeHost host()
    {
        return {
            [this](std::function<void()> fn) { frame.push_back(std::move(fn)); },
            [this] { return onTop; },
            [this] { return current; },
            [this](QString title, QString text, std::function<void()> closed) {
                titles << title;
                shown << text;
                closeDialog = std::move(closed);
            },
            [this](QString title, QString text) {
                titles << title;
                shown << "~" + text;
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
    // Each step: "T:<failure>" / "E:<text>" / "S" / "D:<reason>" / "L" an error state (see
    // failureOf), "-" a state without error, "F" a drawn frame, "C" the dialog closes,
    // "covered"/"uncovered" another page over the home page, "now:-" the notifier's state
    // changes without a rebuild.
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
            << QStringList{"S", "F"} << QStringList{"desktopConnectionError.unknown"};
        QTest::newRow("permission error is no error") << QStringList{"-", "F"} << QStringList{};
        // The helper confirmed the stop of the tunnel a failure warned of: the same failure,
        // told without the warning, in the dialog still shown and in no second one.
        const QString silent = "D:helperNotAnswering", settled = "D:helperNotAnsweringTunnelStopped";
        QTest::newRow("a warning settled while shown is retold in place")
            << QStringList{silent, "F", settled, "F"}
            << QStringList{"desktopConnectionError.helperNotAnswering",
                           "~desktopConnectionError.helperNotAnsweringTunnelStopped"};
        QTest::newRow("a warning settled after its dialog closed brings none")
            << QStringList{silent, "F", "C", settled, "F"} << QStringList{"desktopConnectionError.helperNotAnswering"};
        QTest::newRow("a warning settled before the frame shows the settled words")
            << QStringList{silent, settled, "F"}
            << QStringList{"desktopConnectionError.helperNotAnsweringTunnelStopped"};
        QTest::newRow("a failed start's stop confirmed later")
            << QStringList{"T:startStopUnconfirmed", "F", "T:coreStartFailed", "F"}
            << QStringList{"desktopConnectionError.startStopUnconfirmed", "~desktopConnectionError.coreStartFailed"};
        QTest::newRow("another failure is no settling") << QStringList{silent, "F", "D:helperStopped", "F"}
                                                        << QStringList{"desktopConnectionError.helperNotAnswering"};
    }

    void observeRules()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, dialogs);
        Page page;
        DesktopConnectionErrorNotice notice(page.host());
        for (const QString& step : steps) {
            if (step.startsWith("E:") || step.startsWith("T:") || step.startsWith("D:") || step == "S" || step == "L")
                page.show(notice, failureOf(step));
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
        QCOMPARE(desktopConnectionFailure(S(S::Error{DesktopTunFailureCode::routeConflict})),
                 Failure(DesktopTunFailureCode::routeConflict));
        QCOMPARE(desktopConnectionFailure(S(S::Error{vpn::failure::Step::noNodes})),
                 Failure(vpn::failure::Step::noNodes));
        QCOMPARE(desktopConnectionFailure(S(S::PermissionError{403, "需要会员"})), Failure());
        QCOMPARE(desktopConnectionFailure(S(S::Disconnected{})), Failure());
        QCOMPARE(desktopConnectionFailure(S(S::Initial{})), Failure());
    }

    void unmountedNoticeShowsNothing()
    {
        Page page;
        auto notice = std::make_unique<DesktopConnectionErrorNotice>(page.host());
        page.show(*notice, DesktopTunFailureCode::helperTimeout);
        notice.reset();
        page.drawFrame();
        QVERIFY(page.shown.isEmpty());
    }

    void textKeys_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("zh");
        const QString failed = "desktopConnectionError.title";
        for (const DesktopTunUserError e : kAllUserErrors) {
            const QString name = vpn::desktopTunUserErrorName(e);
            const bool ownText = e != DesktopTunUserError(DesktopTunFailureCode::coreStopFailed)
                && e != DesktopTunUserError(DesktopTunFinding::unknown);
            QTest::newRow(qPrintable(name))
                << "T:" + name << failed << "desktopConnectionError." + (ownText ? name : QStringLiteral("unknown"))
                << QString();
        }
        // Engine words are the engine's, even words that read like a failure's key.
        QTest::newRow("key-like text") << "E:desktopTun.helperMissing" << failed << "desktopConnectionError.unknown"
                                       << QString();
        QTest::newRow("plain text") << "E:连接超时" << failed << "desktopConnectionError.unknown" << QString();
        QTest::newRow("connect step") << "S" << failed << "desktopConnectionError.unknown" << QString();
        // A connection that dropped says so, and why; not that a connection failed.
        const QString dropped = "desktopConnectionError.droppedTitle";
        QTest::newRow("helper stopped")
            << "D:helperStopped" << dropped << "desktopConnectionError.helperStopped"
            << QStringLiteral("连接服务已停止运行，连接已断开。请重新连接；若仍失败，请将 app.log 发给客服。");
        QTest::newRow("helper port taken")
            << "D:helperPortTaken" << dropped << "desktopConnectionError.helperPortTaken"
            << QStringLiteral(
                   "连接服务已停止运行，端口 18020 已被其他程序占用，连接已断开。请关闭占用程序后重新连接。");
        QTest::newRow("helper unverified")
            << "D:helperUnverified" << dropped << "desktopConnectionError.helperUnverified"
            << QStringLiteral("无法再验证本地连接服务，连接已断开。请重新连接；若仍失败，请将 app.log 发给客服。");
        QTest::newRow("helper not answering")
            << "D:helperNotAnswering" << dropped << "desktopConnectionError.helperNotAnswering"
            << QStringLiteral("连接服务在限定时间内没有响应，连接已断开。隧道可能仍在运行，下次启动应用时会将其关闭。请"
                              "重新连接；若仍失败，请将 app.log 发给客服。");
        QTest::newRow("helper not answering, its tunnel since stopped")
            << "D:helperNotAnsweringTunnelStopped" << dropped
            << "desktopConnectionError.helperNotAnsweringTunnelStopped"
            << QStringLiteral("连接服务在限定时间内没有响应，连接已断开。连接服务恢复响应后已关闭隧道。请重新连接；若仍"
                              "失败，请将 app.log 发给客服。");
        // A disconnect that the helper did not confirm says so, not that a connection failed.
        QTest::newRow("stop unconfirmed")
            << "U"
            << "desktopConnectionError.stopUnconfirmedTitle"
            << "desktopConnectionError.stopUnconfirmed"
            << QStringLiteral(
                   "已断开连接，但连接服务没有确认隧道已关闭，隧道可能仍在运行。下次启动应用时会将其关闭；若仍"
                   "如此，请将 app.log 发给客服。");
        // A chosen line the service no longer lists says so (and the dialog offers the region list).
        QTest::newRow("line gone") << "L"
                                   << "desktopConnectionError.lineGoneTitle"
                                   << "desktopConnectionError.lineGone"
                                   << QStringLiteral("所选线路已不再提供，请在地区列表中重新选择。");
    }

    void textKeys()
    {
        QFETCH(QString, step);
        QFETCH(QString, title);
        QFETCH(QString, key);
        QFETCH(QString, zh);
        const vpn::VpnConnectionFailure failure = failureOf(step);
        QCOMPARE(vpn::desktopConnectionErrorTitleKey(failure), title);
        QCOMPARE(vpn::desktopConnectionErrorTextKey(failure), key);
        QCOMPARE(vpn::desktopConnectionErrorOffersRegionList(failure), step == "L");
        if (!zh.isEmpty()) QCOMPARE(buildTranslations(AppLocale::zh)->text(key), zh);
        // Every key the notice can pick has a text in both languages.
        for (const QString& k : {title, key}) {
            QVERIFY(!buildTranslations(AppLocale::zh)->text(k).isEmpty());
            QVERIFY(!buildTranslations(AppLocale::en)->text(k).isEmpty());
        }
    }

    // The dialog's title is chosen with its text: a dropped connection is not a failed one.
    void droppedConnectionHasItsTitle()
    {
        Page page;
        DesktopConnectionErrorNotice notice(page.host());
        page.show(notice, failureOf("D:helperStopped"));
        page.drawFrame();
        QCOMPARE(page.titles, QStringList{"desktopConnectionError.droppedTitle"});
        QCOMPARE(page.shown, QStringList{"desktopConnectionError.helperStopped"});
    }
};

QTEST_MAIN(TestDesktopErrorNotice)
#include "tst_desktop_error_notice.moc"
