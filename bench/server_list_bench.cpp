// The region list page at the size of a large service: 2,000 regions with 10,000 lines whose
// names are 500 characters long and carry right-to-left marks, emoji and combining marks. The
// page runs offscreen in the application's QML module over the VPN notifier's fakes (as its
// tests drive it), with the list already loaded, as the home page's start-up leaves it.
// Figures: the page's first frame after it was made, 20 wheel clicks, a choice (tap to the
// page closing itself) and the peak memory, each beside its target and the figure seen before
// the list made only the rows in view.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

#include "app/core/vpn/vpn_persistence_service.h"
#include "app/feature/node/notifier/node_notifier.h"
#include "app/feature/node/notifier/server_list_controller.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/await.h"
#include "tests/vpn/vpn_test_support.h"

using namespace tavrel;
using namespace tavrel::node;

namespace {

/// The number of regions: 2,000 unless the first argument gives another (a short list shows
/// what the page costs whatever its size).
int g_regions = 2000;
constexpr int kLinesPerRegion = 5;
constexpr int kNameLength = 500;

/// A long name of mixed scripts: Latin and Han, Arabic behind a right-to-left mark, emoji and
/// letters with combining accents, repeated up to `length` characters (UTF-16 units).
QString longName(int n)
{
    const QString piece =
        QStringLiteral("Region %1 区域 \u200F\u0645\u0646\u0637\u0642\u0629\u200E 😀🚀 e\u0301a\u0308o\u0303 ").arg(n);
    QString out;
    while (out.size() < kNameLength) out += piece;
    out.truncate(kNameLength);
    // Never cut a surrogate pair in half.
    if (out.back().isHighSurrogate()) out.chop(1);
    return out;
}

std::vector<Region> largeList()
{
    static const char* const kCodes[] = {"HK", "JP", "US", "SG", "DE", "GB", "KR", "FR", "CA", "AU"};
    static const qint64 kGroups[] = {50, 100, 200};
    std::vector<Region> out;
    out.reserve(g_regions);
    for (int r = 0; r < g_regions; ++r) {
        Region region;
        region.id = r + 1;
        region.isoCode = QString::fromLatin1(kCodes[r % 10]);
        region.countryName = longName(r);
        for (int l = 0; l < kLinesPerRegion; ++l)
            region.lines.push_back(Line{QStringLiteral("line-%1-%2").arg(r).arg(l), region.isoCode,
                                        kGroups[(r + l) % 3], longName(r * kLinesPerRegion + l)});
        out.push_back(std::move(region));
    }
    return out;
}

class LargeRegionSource final : public NodeDatasource {
public:
    LargeRegionSource() : NodeDatasource(nullptr) { }
    QCoro::Task<api::Result<std::vector<Region>>> getRegionList() override
    {
        co_return api::Result<std::vector<Region>>(largeList());
    }
};

long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

/// Waits until `window` has drawn a frame; the milliseconds it took, or -1.
qint64 untilFrame(QQuickWindow& window, const QElapsedTimer& since, int timeoutMs = 600000)
{
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    window.update();
    if (!frames.wait(timeoutMs)) return -1;
    return since.elapsed();
}

void report(const char* what, qint64 ms, const char* target, const char* before)
{
    std::printf("region list %s: %lld ms (target %s; before: %s)\n", what, static_cast<long long>(ms), target, before);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1) g_regions = std::max(1, std::atoi(argv[1]));
    std::printf("region list of %d regions with %d lines each\n", g_regions, kLinesPerRegion);

    test::FakeVpn vpn;
    auto overrides = vpn.overrides();
    overrides.push_back(nodeDatasourceProvider.overrideWithValue(std::make_shared<LargeRegionSource>()));
    di::Container c(std::move(overrides));
    test::await(c.future(engine::appDirectoriesProvider));
    test::await(c.future(sharedPreferencesProvider));
    test::await(c.future(engine::sharedPreferencesProvider));
    c.read(vpn::vpnConnectionNotifierProvider);

    QElapsedTimer clock;
    clock.start();
    test::await(c.notifier(nodeNotifierProvider)->loadNodeList());
    std::printf("region list load into the notifier: %lld ms\n", static_cast<long long>(clock.elapsed()));
    const long before = peakMiB();

    test::QmlFixture qml(c);
    QQuickWindow& window = qml.window();
    untilFrame(window, clock);

    clock.restart();
    QQuickItem* page = qml.load(QStringLiteral("qrc:/Tavrel/App/ServerListPage.qml"));
    if (!page) return 1;
    report("first paint", untilFrame(window, clock), "< 1000 ms", "about 340000 ms");

    clock.restart();
    const QPoint middle(window.width() / 2, window.height() / 2);
    for (int i = 0; i < 20; ++i) {
        QWheelEvent wheel(middle, window.mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(&window, &wheel);
        untilFrame(window, clock);
    }
    report("20 wheel clicks", clock.elapsed(), "no frame late", "15000-20000 ms");

    auto* controller = page->findChild<ServerListController*>();
    if (!controller) return 1;
    QSignalSpy closed(controller, &ServerListController::closeRequested);
    const QAbstractItemModel& rows = *controller->rows();
    int line = 0;
    while (line < rows.rowCount()
           && rows.data(rows.index(line, 0), ServerListRows::KindRole).toInt() != int(ServerListRowKind::Value::Line))
        ++line;
    clock.restart();
    controller->chooseLine(rows.data(rows.index(line, 0), ServerListRows::KeyRole).toString(),
                           rows.data(rows.index(line, 0), ServerListRows::LineIdRole).toString());
    if (closed.isEmpty() && !closed.wait(600000)) return 1;
    untilFrame(window, clock);
    report("choice", clock.elapsed(), "< 100 ms", "about 80000 ms");

    std::printf("region list peak memory: %ld MiB (with the list loaded: %ld MiB; before: 4000+ MiB)\n", peakMiB(),
                before);
    return 0;
}
