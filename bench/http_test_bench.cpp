// The HTTP tester with a 5,000,000-byte JSON answer, in its real page (offscreen) against the
// stand-in's tools host: the time from the answer's arrival to the result sheet on screen
// (target < 1 s), and the resident memory it costs at its peak above the page's own (target
// < 30 MiB), and after the sheet closed. The arrival is the send plus the exchange's own
// measured response time (the last byte received); "on screen" is the first frame swapped
// after the sheet opened. The page's own memory is measured after one small exchange, so that
// the sheet and its fonts are built. Run: build/<dir>/bench/http_test_bench [rounds]
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/feature/network_tools/notifier/http_test_controller.h"
#include "tests/fixtures/stand_in_container.h"
#include "tests/shell/qml_fixture.h"

using namespace tavrel;

namespace {

/// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
double statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB").arg(QLatin1String(field)),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromLatin1(status.readAll())).captured(1).toDouble();
}

/// The peak resident size starts again from the present one.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

double mib(double kib)
{
    return kib / 1024.0;
}

struct Round {
    double arrivalToShownMs = 0;
    double responseMs = 0;
};

/// Sends `url` from the page and waits for the sheet's first frame; closes the sheet.
std::optional<Round> sendAndShow(tools::HttpTestController& http, QObject& sheet, QQuickWindow& window,
                                 const QString& url)
{
    bool opened = false, drawn = false;
    qint64 drawnAt = 0;
    QElapsedTimer clock;
    QMetaObject::Connection opening =
        QObject::connect(&http, &tools::HttpTestController::resultReady, [&] { opened = true; });
    QMetaObject::Connection frames = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
        if (opened && !drawn && sheet.property("opened").toBool()) {
            drawn = true;
            drawnAt = clock.elapsed();
        }
    });
    http.setUrl(url);
    clock.start();
    http.send();
    const bool ok = QTest::qWaitFor([&] { return drawn; }, 120000);
    QObject::disconnect(opening);
    QObject::disconnect(frames);
    if (!ok) return std::nullopt;
    // "响应时间: 123ms · 大小: 4.8 MB"
    static const QRegularExpression time(QStringLiteral("响应时间: (\\d+)ms"));
    const QString line = http.sheet().value(QStringLiteral("line")).toString();
    const auto m = time.match(line);
    if (!m.hasMatch()) {
        std::fprintf(stderr, "no response time in \"%s\"\n", qPrintable(line));
        return std::nullopt;
    }
    Round r;
    r.responseMs = m.captured(1).toDouble();
    r.arrivalToShownMs = double(drawnAt) - r.responseMs;
    QMetaObject::invokeMethod(&sheet, "close");
    QTest::qWaitFor([&] { return !sheet.property("visible").toBool(); }, 5000);
    QTest::qWait(200);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    test::BackendFixture backend;
    if (!backend.start()) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    auto container = test::makeStandInContainer(backend);
    test::QmlFixture qml(*container);
    QQuickItem* page = qml.load(QStringLiteral("qrc:/Tavrel/App/HttpTestScreen.qml"));
    auto* http = page ? page->findChild<tools::HttpTestController*>() : nullptr;
    QObject* sheet = page ? page->findChild<QObject*>(QStringLiteral("httpResultSheet")) : nullptr;
    if (!http || !sheet
        || !QTest::qWaitFor([&] { return http->status() == tavrel::tools::ToolPageController::Status::Ready; },
                            20000)) {
        std::fprintf(stderr, "the HTTP page did not load\n");
        return 1;
    }
    const QString small = backend.tools() + QStringLiteral("/httpbin/large-json?bytes=1000");
    const QString large = backend.tools() + QStringLiteral("/httpbin/large-json?bytes=5000000");
    // The page with its sheet built once: what it holds before any large answer.
    if (!sendAndShow(*http, *sheet, qml.window(), small)) return 1;
    QTest::qWait(500);
    const double own = statusKiB("VmRSS");

    std::vector<double> shown, peaks, after;
    double response = 0;
    for (int i = 0; i < rounds; ++i) {
        const double before = statusKiB("VmRSS");
        resetPeak();
        const auto r = sendAndShow(*http, *sheet, qml.window(), large);
        if (!r) {
            std::fprintf(stderr, "round %d: no sheet\n", i + 1);
            return 1;
        }
        peaks.push_back(statusKiB("VmHWM") - before);
        QTest::qWait(500);
        after.push_back(statusKiB("VmRSS") - own);
        shown.push_back(r->arrivalToShownMs);
        response = r->responseMs;
    }
    std::sort(shown.begin(), shown.end());
    const double peak = *std::max_element(peaks.begin(), peaks.end());
    std::printf("http tester 5 MB JSON answer: arrival -> sheet shown %.0f ms median (max %.0f, target < 1000; "
                "transfer %.0f ms), peak +%.1f MiB over the page's own %.1f MiB (target < 30), +%.1f MiB after the "
                "sheet closed (%d rounds)\n",
                shown[shown.size() / 2], shown.back(), response, mib(peak), mib(own), mib(after.back()), rounds);
    return 0;
}
