// The connect button's model: labels and dots, breathing periods, the effects of state
// changes (feedback, burst), taps while busy or not, and its colour roles.
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <numbers>

#include "app/core/theme/app_theme.h"
#include "app/core/widgets/connect_button_model.h"
#include "tests/support/qml_clock_scope.h"

using namespace tavrel;
using namespace tavrel::widgets;
using State = vpn::VpnConnectionState;

Q_DECLARE_METATYPE(tavrel::vpn::VpnConnectionState)

namespace {

struct Button {
    test::QmlClockScope scope;
    FakeClock& clock = scope.clock;
    QStringList haptics;
    NeonConnectButtonModel model;
    Button()
    {
        scope.adopt(model);
        model.setHaptics([this](ButtonHaptic h) {
            haptics << (h == ButtonHaptic::lightImpact        ? "light"
                            : h == ButtonHaptic::mediumImpact ? "medium"
                                                              : "selection");
        });
    }
};

} // namespace

class TestConnectButton : public QObject {
    Q_OBJECT

private slots:
    void labels_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("breathMs");
        QTest::newRow("initial") << State(State::Initial{}) << "连接" << false << false << 0;
        QTest::newRow("disconnected") << State(State::Disconnected{}) << "连接" << false << false << 0;
        QTest::newRow("fetching nodes") << State(State::FetchingNodes{}) << "连接中." << true << false << 1100;
        QTest::newRow("fetching configs") << State(State::FetchingConfigs{}) << "连接中." << true << false << 1100;
        QTest::newRow("connecting") << State(State::Connecting{}) << "连接中." << true << false << 1100;
        QTest::newRow("disconnecting") << State(State::Disconnecting{}) << "断开中." << true << false << 1100;
        QTest::newRow("connected: badge, no label") << State(State::Connected{}) << "" << false << true << 3200;
        QTest::newRow("error") << State(State::Error{vpn::failure::Step::nodeFetchFailed}) << "重试" << false << false
                               << 0;
        QTest::newRow("permission") << State(State::PermissionError{40041, "x"}) << "重试" << false << false << 0;
    }
    void labels()
    {
        QFETCH(State, state);
        QFETCH(QString, label);
        QFETCH(bool, busy);
        QFETCH(bool, connected);
        QFETCH(int, breathMs);
        Button b;
        b.model.setState(state);
        QCOMPARE(b.model.label(), label);
        QCOMPARE(b.model.busy(), busy);
        QCOMPARE(b.model.connected(), connected);
        QCOMPARE(b.model.active(), busy || connected);
        QCOMPARE(b.model.breathMs(), breathMs);
    }

    void dotsCycleWhileBusyAndRestart()
    {
        Button b;
        b.model.setState(State(State::Connecting{}));
        QStringList seen{b.model.label()};
        for (int i = 0; i < 3; ++i) {
            b.clock.advance(Millis(449));
            QCOMPARE(b.model.label(), seen.last());
            b.clock.advance(Millis(1));
            seen << b.model.label();
        }
        QCOMPARE(seen, (QStringList{"连接中.", "连接中..", "连接中...", "连接中."}));
        b.clock.advance(Millis(450));
        QCOMPARE(b.model.dots(), 1);
        // Busy ends: the timer stops and the dots return to 0.
        b.model.setState(State(State::Connected{}));
        QCOMPARE(b.model.dots(), 0);
        QCOMPARE(b.clock.pending(), 0);
        // A new busy phase starts at one dot.
        b.model.setState(State(State::Disconnecting{}));
        QCOMPARE(b.model.label(), QStringLiteral("断开中."));
        b.model.setState(State(State::Disconnected{}));
        QCOMPARE(b.model.label(), QStringLiteral("连接"));
        QCOMPARE(b.clock.pending(), 0);
    }

    void stateChangesGiveFeedbackAndBurst()
    {
        Button b;
        QSignalSpy burst(&b.model, &NeonConnectButtonModel::burstRequested);
        b.model.setState(State(State::FetchingNodes{}));
        b.model.setState(State(State::Connecting{})); // still busy: nothing new
        QCOMPARE(b.haptics, QStringList{"light"});
        b.model.setState(State(State::Connected{}));
        QCOMPARE(burst.count(), 1);
        QCOMPARE(b.haptics, (QStringList{"light", "medium"}));
        State::Connected measured;
        measured.delay = 42;
        b.model.setState(State(measured));
        QCOMPARE(burst.count(), 1);
        b.model.setState(State(State::Disconnecting{}));
        QCOMPARE(b.haptics.last(), QStringLiteral("light"));
        QCOMPARE(b.model.breathMs(), 1100);
    }

    // The connected breath, walked a millisecond at a time over two breaths (and from before
    // the clock's start): it follows the sine within half a level, no level is skipped or held
    // past the time the model gives for the next step, and a breath takes 20 steps, each a
    // frame, where even steps in time took 32.
    void theConnectedBreathStepsWhereItsStrengthChanges()
    {
        using M = NeonConnectButtonModel;
        constexpr double kLevel = 1.0 / M::kConnectedBreathLevels;
        const qint64 start = -qint64(M::kConnectedBreathMs) / 3;
        int steps = 0;
        qint64 nextStepAt = start;
        double shown = M::connectedBreathAt(start).strength;
        for (qint64 t = start; t < start + 2 * M::kConnectedBreathMs; ++t) {
            const M::BreathStep step = M::connectedBreathAt(t);
            const double sine = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(t) / M::kConnectedBreathMs);
            QVERIFY2(std::abs(step.strength - sine) <= kLevel / 2 + 1e-9, qPrintable(QString::number(t)));
            if (t < nextStepAt) {
                QCOMPARE(step.strength, shown); // nothing changes between two steps
                continue;
            }
            QVERIFY(std::abs(step.strength - shown) <= kLevel + 1e-9);
            QVERIFY(step.nextInMs >= M::kShortestBreathStepMs);
            shown = step.strength;
            nextStepAt = t + step.nextInMs;
            ++steps;
        }
        // The first look, then 20 to a breath (one more where the window ends just past a step).
        QVERIFY2(steps >= 2 * 2 * M::kConnectedBreathLevels && steps <= 2 * 2 * M::kConnectedBreathLevels + 1,
                 qPrintable(QString::number(steps)));
        const QVariantMap forPage = M::connectedBreath(800.0);
        QCOMPARE(forPage.value("strength").toDouble(), M::connectedBreathAt(800).strength);
        QCOMPARE(forPage.value("nextInMs").toInt(), M::connectedBreathAt(800).nextInMs);
    }

    void taps_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("passedOn");
        QTest::addColumn<QString>("haptic");
        QTest::newRow("connecting") << State(State::Connecting{}) << false << "selection";
        QTest::newRow("disconnecting") << State(State::Disconnecting{}) << false << "selection";
        QTest::newRow("disconnected") << State(State::Disconnected{}) << true << "medium";
        QTest::newRow("connected") << State(State::Connected{}) << true << "medium";
        QTest::newRow("error") << State(State::Error{vpn::failure::Step::nodeFetchFailed}) << true << "medium";
        QTest::newRow("permission") << State(State::PermissionError{40043, "x"}) << true << "medium";
    }
    void taps()
    {
        QFETCH(State, state);
        QFETCH(bool, passedOn);
        QFETCH(QString, haptic);
        Button b;
        b.model.setState(state);
        b.haptics.clear();
        QSignalSpy tapped(&b.model, &NeonConnectButtonModel::tapped);
        b.model.pointerDown();
        QVERIFY(b.model.pressed());
        b.model.pointerUp();
        QVERIFY(!b.model.pressed());
        b.model.tap();
        QCOMPARE(tapped.count(), passedOn ? 1 : 0);
        QCOMPARE(b.haptics, (QStringList{"light", haptic}));
    }

    void rolesComeFromTheThemeOrItsFallback()
    {
        const QVariantMap dark = NeonConnectButtonModel::roles(ConnectionButtonTheme::dark().toVariant(), true);
        QCOMPARE(dark.value("accent").value<QColor>(), QColor::fromRgba(0xFF38BDF8));
        QCOMPARE(dark.value("success").value<QColor>(), QColor::fromRgba(0xFF22D3A8));
        QCOMPARE(dark.value("faceLight").value<QColor>(), QColor::fromRgba(0xFF1E2740));
        QCOMPARE(dark.value("labelText").value<QColor>(), QColor::fromRgba(0xA6CFCDDE));
        const QVariantMap light = NeonConnectButtonModel::roles(ConnectionButtonTheme::light().toVariant(), false);
        QCOMPARE(light.value("successText").value<QColor>(), QColor::fromRgba(0xFF047857));
        QCOMPARE(light.value("figureText").value<QColor>(), QColor::fromRgba(0xFF0F172A));
        // No extension in the theme: the same look as with the application's own.
        QCOMPARE(NeonConnectButtonModel::roles(QVariant(), true), dark);
        QCOMPARE(NeonConnectButtonModel::roles(QVariantMap(), false), light);
        // Fourteen colours and the strengths of light and shade, which a dark face needs deeper.
        QCOMPARE(dark.size(), 15);
        const QVariantMap darkDepth = dark.value("depth").toMap(), lightDepth = light.value("depth").toMap();
        QCOMPARE(darkDepth.keys(), lightDepth.keys());
        QVERIFY(darkDepth.value("rimStrong").toDouble() > lightDepth.value("rimStrong").toDouble());
        QVERIFY(darkDepth.value("raisedShade").toDouble() > lightDepth.value("raisedShade").toDouble());
    }
};

QTEST_GUILESS_MAIN(TestConnectButton)
#include "tst_connect_button.moc"
