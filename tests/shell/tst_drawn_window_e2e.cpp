// The real program's window (the host window with the application library of bin/data, against
// the service stand-in), signed in: every page of its route table that a signed-in user reaches
// (the usage dashboard with the usage earlier connections recorded, in each of its time ranges),
// every sheet, dialog and drawer those pages declare, and the window's own dialogs (the brand
// question, the update dialog with an update offered, and every other window-level dialog host),
// each in the light, black and slate themes switched in the running window under what is shown,
// as a user switches them; before them, the splash under its no-network overlay in the window's
// first frames. Checked on the window's rendered image: each shown text's ink against
// the pixels right around it (4.5:1, 3:1 for large text), and each tab row's lit tab, by its
// pixels, is the pane shown. The routes come from the program's own table, the dialogs from the
// pages and the window, so a new page or dialog is covered without a change here. The pages a
// signed-in window cannot show are swept offscreen (tst_drawn_screens).
//
// The executable is built into bin/ beside the program, so that it finds the data folder exactly
// as the program does.
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QTest>

#include "tests/shell/recorded_usage.h"
#include "tests/support/drawn_sweep.h"
#include "tests/support/program_suite.h"

using tavrel::test::isA;
using tavrel::test::kSettleLimitMs;
using tavrel::test::ProgramWindow;
using tavrel::test::typeName;

namespace {

/// A look of the window: the theme mode as the settings' sheet picks it (0 light, 1 dark, 2 the
/// system's) and whether the system's appearance is dark.
struct Look {
    const char* name;
    int mode;
    bool systemDark;
};
constexpr Look kLooks[] = {{"light", 0, false}, {"black", 1, false}, {"slate", 2, true}};

} // namespace

class TestDrawnWindow : public tavrel::test::ProgramSuite {
    Q_OBJECT

    tavrel::test::DrawnFindings m_findings;
    QPalette m_systemLight;

    /// Puts `look` on the running window and waits until the theme's blend has ended.
    bool setLook(const Look& look)
    {
        QGuiApplication::setPalette(look.systemDark ? QPalette(QColor(0x20, 0x20, 0x24)) : m_systemLight);
        const auto chosen = m_program.evaluate(
            QStringLiteral(
                "(function() { var c = Qt.createQmlObject('import Tavrel.App\\nThemeSheetController {}', "
                "Navigator, 'look'); var done = c.currentMode === %1 || c.select(%1); c.destroy(); return done })()")
                .arg(look.mode));
        if (!chosen || !chosen->toBool()) return false;
        return QTest::qWaitFor(
            [&] {
                const auto dark = m_program.evaluate(QStringLiteral("Theme.dark"));
                return dark && dark->toBool() == (look.mode == 1 || look.systemDark);
            },
            kSettleLimitMs);
    }

    /// The page on top of the window's stack.
    QQuickItem* topPage() const
    {
        QQuickItem* stack =
            tavrel::test::findItem(root(), [](QQuickItem* i) { return i->inherits("QQuickStackView"); });
        return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
    }

    /// The window at rest once more, measured as `where`.
    void check(const QString& where)
    {
        if (!QTest::qWaitFor([&] { return !m_program.pagesMoving(); }, kSettleLimitMs))
            m_findings.add(where + QStringLiteral(": the pages did not come to rest"));
        m_findings.check(root(), tavrel::test::settledImage(*window()), where);
    }

    /// Shows `path` alone on the stack, then measures it and each popup it declares in every look.
    /// A path the signed-in window shows another page for is left to the offscreen sweep.
    void sweepRoute(const QString& path)
    {
        if (!m_program.runScript(QStringLiteral("Navigator.go('%1')").arg(path))) {
            m_findings.add(QStringLiteral("B %1: the page was not opened").arg(path));
            return;
        }
        const auto location = [&] {
            const auto now = m_program.evaluate(QStringLiteral("Navigator.location"));
            return now ? now->toString().section(u'?', 0, 0) : QString();
        };
        // The redirect has run by now: a page refused to a signed-in user shows another path.
        if (location() != path) {
            qInfo("%s shows %s in a signed-in window", qPrintable(path), qPrintable(location()));
            return;
        }
        if (!QTest::qWaitFor([&] { return !m_program.pagesMoving() && topPage(); }, kSettleLimitMs)) {
            m_findings.add(QStringLiteral("B %1: the page did not come to rest").arg(path));
            return;
        }
        // The page may give way to another while it is swept (a redirect once it has loaded).
        const QPointer<QQuickItem> page = topPage();
        // A page that loads what it shows is read once its data is there (or it stopped waiting).
        if (!QTest::qWaitFor([&] { return !page || !tavrel::test::showsLoading(page); }, kSettleLimitMs))
            qInfo("%s still shows its loading view", qPrintable(path));
        // The page alone on top of the window, at rest, on its own path: one that has started to
        // give way is drawn blended into the page that takes its place, or under its fading.
        const auto alone = [&] { return page && topPage() == page && !m_program.pagesMoving() && location() == path; };
        const auto gaveWay = [&] {
            if (alone()) return false;
            qInfo("%s gave way to %s while it was swept: what it showed since is left out", qPrintable(path),
                  qPrintable(location()));
            return true;
        };
        if (gaveWay()) return;
        QList<QPointer<QObject>> popups;
        for (QObject* popup : tavrel::test::popupsOf(page)) popups << popup;
        const auto grab = [this] { return tavrel::test::settledImage(*window()); };
        for (const Look& look : kLooks) {
            QVERIFY2(setLook(look), look.name);
            const QString where = QStringLiteral("B %1 %2").arg(path, QLatin1String(look.name));
            // What a look finds counts once the page stayed alone from before its first grab to
            // after its last: a grab that began before the page gave way may end after.
            const tavrel::test::DrawnFindings before = m_findings;
            if (gaveWay()) return;
            check(where);
            if (alone()) m_findings.checkScrolled(page, grab, where);
            if (alone()) m_findings.checkToggled(page, grab, where);
            for (const QPointer<QObject>& popup : popups)
                if (popup && alone())
                    tavrel::test::withPopupOpen(popup, [&](QQuickItem* layer) {
                        const QString in = where + u' ' + tavrel::test::popupName(popup);
                        m_findings.check(layer, grab(), in);
                        m_findings.checkToggled(layer, grab, in);
                    });
            if (gaveWay()) {
                m_findings = before;
                return;
            }
        }
        sweepTimeRanges(page, grab, path);
    }

    /// The usage dashboard's controller on `page`, when it is that page.
    static QObject* dashboardOf(QQuickItem* page)
    {
        for (QObject* o : page->findChildren<QObject*>())
            if (QLatin1String(o->metaObject()->className()).endsWith(QLatin1String("::AnalyticsDashboardController")))
                return o;
        return nullptr;
    }

    /// On a page whose figures follow a chosen time range (the usage dashboard): measures it with
    /// each other range of its menu in every look, each range picked with clicks as a user picks
    /// it, once the page has loaded its figures. A range is loaded once for all looks: each load
    /// holds its loading view a while.
    template <class Grab>
    void sweepTimeRanges(const QPointer<QQuickItem>& page, Grab grab, const QString& path)
    {
        QPointer<QObject> dashboard = dashboardOf(page);
        if (!dashboard) return;
        const auto chosen = [&] {
            for (const QVariant& range : dashboard->property("timeRanges").toList())
                if (range.toMap()[QStringLiteral("checked")].toBool())
                    return range.toMap()[QStringLiteral("name")].toString();
            return QString();
        };
        // What is measured is the recorded usage: a line that measured its speed, and one that
        // did not, with "—" in place of its bar.
        const auto showsUsage = [&] {
            return !dashboard->property("serverChart").toMap()[QStringLiteral("empty")].toBool()
                && !m_program.itemsWithText(QStringLiteral("日本 - 东京一线")).isEmpty()
                && !m_program.itemsWithText(QStringLiteral("新加坡 - 二线")).isEmpty()
                && !m_program.itemsWithText(QStringLiteral("—")).isEmpty();
        };
        if (!showsUsage()) m_findings.add(QStringLiteral("B %1: the recorded usage is not shown").arg(path));
        QStringList names;
        for (const QVariant& range : dashboard->property("timeRanges").toList())
            names << range.toMap()[QStringLiteral("name")].toString();
        // The one shown is measured in every look already.
        names.removeAll(chosen());
        // The view the dashboard shows, by its key.
        const auto shows = [&](const QByteArray& view) {
            const QMetaProperty p = dashboard->metaObject()->property(dashboard->metaObject()->indexOfProperty("view"));
            return p.enumerator().valueToKey(p.read(dashboard).toInt()) == view;
        };
        for (const QString& name : names) {
            if (!page || !dashboard) return;
            const QString in = QStringLiteral("B %1 range %2").arg(path, name);
            if (!m_program.clickNamed(QStringLiteral("analyticsRangeButton"))
                || !m_program.clickNamed(QStringLiteral("analyticsRange_") + name)) {
                m_findings.add(in + QStringLiteral(": the range could not be picked"));
                return;
            }
            const bool loaded = QTest::qWaitFor(
                [&] {
                    return !page || !dashboard
                        || (chosen() == name && shows(QByteArrayLiteral("Loaded")) && !tavrel::test::showsLoading(page)
                            && !tavrel::test::beneathABarrier(window()));
                },
                kSettleLimitMs);
            if (!page || !dashboard) return;
            if (!loaded) {
                m_findings.add(in + QStringLiteral(": the range's figures did not load"));
                return;
            }
            if (!showsUsage()) m_findings.add(in + QStringLiteral(": the recorded usage is not shown"));
            for (const Look& look : kLooks) {
                QVERIFY2(setLook(look), look.name);
                if (!page) return;
                const QString shown = in + u' ' + QLatin1String(look.name);
                check(shown);
                m_findings.checkScrolled(page, grab, shown);
            }
        }
    }

    /// Measures the window with the brand question up, then answers it with its cancel button.
    void sweepBrandQuestion(const QString& where)
    {
        QVERIFY(m_program.runScript(QStringLiteral(
            "BrandDialogs.confirm('退出登录', '确定要退出当前账号吗？', '退出', '取消', function() {})")));
        QVERIFY(waitForText(QStringLiteral("确定要退出当前账号吗？")));
        check(where + QStringLiteral(" BrandDialogHost"));
        QVERIFY(m_program.clickTopmost(QStringLiteral("取消")));
        QVERIFY(gone(QStringLiteral("确定要退出当前账号吗？")));
    }

    /// Measures the window with the update dialog up, as the home page's check shows it when the
    /// service offers a new version, then puts it off.
    void sweepUpdateDialog(const QString& where)
    {
        QVERIFY(m_program.runScript(QStringLiteral("Navigator.go('/')")));
        QVERIFY2(waitForText(QStringLiteral("立即更新")), qPrintable(allTexts()));
        check(where + QStringLiteral(" VersionUpdateDialogHost"));
        QVERIFY(m_program.clickTopmost(QStringLiteral("稍后更新")));
        QVERIFY(gone(QStringLiteral("立即更新")));
    }

private slots:
    void initTestCase()
    {
        m_systemLight = QGuiApplication::palette();
        const QString folder = startSignedIn();
        QVERIFY(!folder.isEmpty());
        // The usage dashboard draws what earlier connections recorded: without it, it is empty.
        QVERIFY(tavrel::test::storeRecordedUsage(folder));
    }

    // The window's first frames, the service unreachable: the splash under its no-network
    // overlay, in every look; the window leads on by itself once the service answers.
    void splashReadsWithoutTheNetwork()
    {
        QElapsedTimer clock;
        clock.start();
        m_findings.clear();
        for (int i = 0; i < 3; ++i) m_backend.control(QStringLiteral("/control/host/%1/down").arg(i));
        QVERIFY(m_program.open());
        QVERIFY2(waitForText(QStringLiteral("需要网络权限")), qPrintable(allTexts()));
        for (const Look& look : kLooks) {
            QVERIFY2(setLook(look), look.name);
            check(QStringLiteral("B /splash no network %1").arg(QLatin1String(look.name)));
        }
        QVERIFY(setLook(kLooks[0]));
        for (int i = 0; i < 3; ++i) m_backend.control(QStringLiteral("/control/host/%1/up").arg(i));
        // Led on to the home page (the window is open, so openProgram() would not wait): the
        // sweeps after this one start from it, not from a splash about to give way under them.
        QVERIFY2(m_program.openOnHome([&] { return m_backend.count("/api/free_member_claim_status") >= 1; }),
                 qPrintable(allTexts()));
        const QStringList findings = m_findings.report("the splash", clock);
        QVERIFY2(findings.isEmpty(), qPrintable(QStringLiteral("%1 findings").arg(findings.size())));
    }

    void cleanupTestCase()
    {
        endProgram();
        QGuiApplication::setPalette(m_systemLight);
    }

    void everyPageAndItsPopupsRead()
    {
        QVERIFY(openProgram());
        QElapsedTimer clock;
        clock.start();
        m_findings.clear();
        const auto paths = m_program.evaluate(QStringLiteral("Navigator.router.paths()"));
        QVERIFY(paths && !paths->toStringList().isEmpty());
        for (const QString& path : paths->toStringList()) {
            sweepRoute(path);
            if (QTest::currentTestFailed()) return;
        }
        const QStringList findings = m_findings.report("the window's pages", clock);
        QVERIFY2(findings.isEmpty(), qPrintable(QStringLiteral("%1 findings").arg(findings.size())));
    }

    // Over the home page: the update dialog as the page's check shows it when an update is
    // offered, the brand question, and every other dialog host the window holds, shown by it.
    void theWindowsDialogsRead()
    {
        QVERIFY(openProgram());
        QElapsedTimer clock;
        clock.start();
        m_findings.clear();
        m_backend.control(QStringLiteral("/control/support/update"), {{"preset", "available"}});
        const QList<QQuickItem*> hosts = tavrel::test::findItems(root(), [](QQuickItem* i) {
            return isA(i, QStringLiteral("WindowDialogHost")) && !isA(i, QStringLiteral("VersionUpdateDialogHost"));
        });
        for (const Look& look : kLooks) {
            QVERIFY2(setLook(look), look.name);
            const QString where = QStringLiteral("B window %1").arg(QLatin1String(look.name));
            sweepUpdateDialog(where);
            sweepBrandQuestion(where);
            if (QTest::currentTestFailed()) return;
            for (QQuickItem* host : hosts) {
                host->setProperty("showing", true);
                QVERIFY(QTest::qWaitFor([&] { return host->isVisible(); }, kSettleLimitMs));
                check(where + u' ' + typeName(host->metaObject()));
                host->setProperty("showing", false);
                QVERIFY(QTest::qWaitFor([&] { return !host->isVisible(); }, kSettleLimitMs));
            }
        }
        m_backend.control(QStringLiteral("/control/support/update"), {{"preset", "none"}});
        QVERIFY(setLook(kLooks[0]));
        const QStringList findings = m_findings.report("the window's dialogs", clock);
        QVERIFY2(findings.isEmpty(), qPrintable(QStringLiteral("%1 findings").arg(findings.size())));
    }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestDrawnWindow>(argc, argv);
}
#include "tst_drawn_window_e2e.moc"
