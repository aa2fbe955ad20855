// System information: the default route's interface and the Wi-Fi level read from /proc text,
// the facts of a wired and of a wireless machine through a fake source, the signal bands, and
// the page's rows: "-" with no colour and no copy button where a fact does not exist here.
#include <QSignalSpy>
#include <QTest>

#include "app/feature/speed_test/data/speed_test_service.h"
#include "app/feature/speed_test/data/system_facts.h"
#include "app/feature/speed_test/notifier/system_info_controller.h"

using namespace tavrel;
using namespace tavrel::speed_test;

namespace {

const QByteArray kRoutes = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                           "docker0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
                           "wlp2s0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                           "wlp2s0\t0000A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n";
const QByteArray kWireless = "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
                             " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
                             "wlp2s0: 0000   55.  -55.  -256        0      0      0      3     21        0\n";

class FakeSource final : public SystemFactsSource {
public:
    RawSystemFacts facts;
    RawSystemFacts read() const override { return facts; }
};

RawSystemFacts machine(bool wireless)
{
    RawSystemFacts f;
    f.prettyProductName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    f.productType = QStringLiteral("debian");
    f.kernelType = QStringLiteral("linux");
    f.hostName = QStringLiteral("desk");
    f.firmwareProduct = QStringLiteral("To be filled by O.E.M.");
    f.firmwareVendor = QStringLiteral("LENOVO");
    const QString name = wireless ? QStringLiteral("wlp2s0") : QStringLiteral("eno1");
    f.routeTable = QByteArray(kRoutes).replace("wlp2s0", name.toUtf8());
    f.wirelessTable = wireless ? kWireless : QByteArray();
    f.interfaces = {
        {QStringLiteral("lo"), true, true, false, {QStringLiteral("127.0.0.1")}, QString()},
        {QStringLiteral("docker0"),
         true,
         false,
         false,
         {QStringLiteral("172.17.0.1")},
         QStringLiteral("02:42:ac:11:00:01")},
        {name, true, false, wireless, {QStringLiteral("192.168.0.23")}, QStringLiteral("3c:7c:3f:aa:01:02")}};
    return f;
}

QVariantMap rowOf(const QVariantList& sections, const QString& section, const QString& label)
{
    for (const QVariant& s : sections)
        if (s.toMap()["title"] == section)
            for (const QVariant& r : s.toMap()["rows"].toList())
                if (r.toMap()["label"] == label) return r.toMap();
    return {};
}

} // namespace

class TestSystemInfo : public QObject {
    Q_OBJECT

private slots:
    void defaultRoute_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QString>("name");
        QTest::newRow("wireless default") << kRoutes << "wlp2s0";
        QTest::newRow("no default") << QByteArray(kRoutes).replace("wlp2s0\t00000000", "wlp2s0\t0000000A") << "";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("header only") << kRoutes.left(kRoutes.indexOf('\n') + 1) << "";
        QTest::newRow("short lines") << QByteArray("Iface\n00000000\n") << "";
    }
    void defaultRoute()
    {
        QFETCH(QByteArray, table);
        QFETCH(QString, name);
        QCOMPARE(defaultRouteInterface(table), name);
    }

    void wirelessLevel_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("dbm"); // 0: none
        QTest::newRow("listed") << kWireless << "wlp2s0" << -55;
        QTest::newRow("other interface") << kWireless << "wlan1" << 0;
        QTest::newRow("relative level") << QByteArray(kWireless).replace("-55.", "70.") << "wlp2s0" << 0;
        QTest::newRow("garbage") << QByteArray(kWireless).replace("-55.", "x") << "wlp2s0" << 0;
        QTest::newRow("empty") << QByteArray() << "wlp2s0" << 0;
    }
    void wirelessLevel()
    {
        QFETCH(QByteArray, table);
        QFETCH(QString, name);
        QFETCH(int, dbm);
        const auto level = wirelessSignalDbm(table, name);
        QCOMPARE(level.value_or(0), dbm);
    }

    // A wired machine: its OS, the default route's interface, address and MAC; no model where
    // the firmware gives a placeholder; no Wi-Fi or cellular figure.
    void wiredMachine()
    {
        const SystemInfo info = systemInfoFrom(machine(false));
        QCOMPARE(info.osVersion, std::optional<QString>("Debian GNU/Linux 12 (bookworm)"));
        QCOMPARE(info.platform, std::optional<QString>("linux"));
        QVERIFY(!info.deviceModel);
        QCOMPARE(info.deviceBrand, std::optional<QString>("LENOVO"));
        QCOMPARE(info.interfaceName, std::optional<QString>("eno1"));
        QCOMPARE(info.networkType, std::optional<QString>("有线网络"));
        QCOMPARE(info.ipAddress, std::optional<QString>("192.168.0.23"));
        QCOMPARE(info.macAddress, std::optional<QString>("3C:7C:3F:AA:01:02"));
        QVERIFY(!info.wifiSignalStrength && !info.wifiSsid && !info.carrierName && !info.cellularSignalStrength);

        const QVariantList sections = systemInfoSections(info);
        QCOMPARE(sections.size(), 4);
        const QVariantMap cellular = rowOf(sections, "移动网络", "信号强度");
        QCOMPARE(cellular["value"].toString(), QStringLiteral("-"));
        QCOMPARE(cellular["valueColor"].toString(), QString());
        QVERIFY(!cellular["copyable"].toBool());
        QCOMPARE(rowOf(sections, "网络信息", "运营商")["value"].toString(), QStringLiteral("-"));
        QVERIFY(rowOf(sections, "网络信息", "IP地址")["copyable"].toBool());
        QVERIFY(rowOf(sections, "网络信息", "MAC地址")["copyable"].toBool());
        QVERIFY(!rowOf(sections, "WLAN信息", "BSSID")["copyable"].toBool());
    }

    // A wireless machine: its level from /proc, rated.
    void wirelessMachine()
    {
        const SystemInfo info = systemInfoFrom(machine(true));
        QCOMPARE(info.networkType, std::optional<QString>("WiFi"));
        QCOMPARE(info.wifiSignalStrength, std::optional<int>(-55));
        const QVariantMap row = rowOf(systemInfoSections(info), "WLAN信息", "信号强度");
        QCOMPARE(row["value"].toString(), QStringLiteral("-55 dBm (良好)"));
        QCOMPARE(row["valueColor"].toString(), kRatingBlue.name());
    }

    // No route and no interface up: nothing about the network is claimed.
    void noNetwork()
    {
        RawSystemFacts f = machine(false);
        f.routeTable.clear();
        f.interfaces = {{QStringLiteral("lo"), true, true, false, {QStringLiteral("127.0.0.1")}, QString()}};
        const SystemInfo info = systemInfoFrom(f);
        QVERIFY(!info.networkType && !info.ipAddress && !info.macAddress);
    }

    void signalBands_data()
    {
        QTest::addColumn<bool>("wifi");
        QTest::addColumn<int>("dbm");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QColor>("color");
        const auto add = [](bool wifi, int dbm, const char* w, QColor c) {
            QTest::addRow("%s %d", wifi ? "wlan" : "mobile", dbm) << wifi << dbm << QString(w) << c;
        };
        add(true, -50, "优秀", kRatingGreen);
        add(true, -51, "良好", kRatingBlue);
        add(true, -60, "良好", kRatingBlue);
        add(true, -61, "一般", kRatingOrange);
        add(true, -70, "一般", kRatingOrange);
        add(true, -71, "较差", kRatingRed);
        add(false, -70, "优秀", kRatingGreen);
        add(false, -71, "良好", kRatingBlue);
        add(false, -85, "良好", kRatingBlue);
        add(false, -86, "一般", kRatingOrange);
        add(false, -100, "一般", kRatingOrange);
        add(false, -101, "较差", kRatingRed);
    }
    void signalBands()
    {
        QFETCH(bool, wifi);
        QFETCH(int, dbm);
        QFETCH(QString, word);
        QFETCH(QColor, color);
        const SignalRating r = wifi ? wifiSignalRating(dbm) : cellularSignalRating(dbm);
        QCOMPARE(r.word, word);
        QCOMPARE(r.color, color);
        QCOMPARE(signalText(-45, wifiSignalRating(-45)), QStringLiteral("-45 dBm (优秀)"));
    }

    // The page's views: loading until the facts are read (after the first frame), then the
    // sections, or the failure view when they cannot be read; the refresh button reads again.
    void thePageLoadsAfterTheFirstFrameAndRefreshes()
    {
        int reads = 0;
        di::Container container(
            {speedTestServiceProvider.overrideWith([&reads](di::Ref&) -> std::shared_ptr<SpeedTestService> {
                ++reads;
                throw std::runtime_error("no facts here");
            })});
        SystemInfoController page;
        page.setContainer(&container);
        QCOMPARE(page.view(), tavrel::widgets::ListPageView::Value::Loading);
        QCOMPARE(reads, 0);
        QVERIFY(QTest::qWaitFor([&] { return page.view() == tavrel::widgets::ListPageView::Value::Error; }, 5000));
        QVERIFY(page.sections().isEmpty());

        QSignalSpy finished(&page, &SystemInfoController::refreshFinished);
        page.refresh();
        QCOMPARE(page.view(), tavrel::widgets::ListPageView::Value::Loading);
        QVERIFY(finished.wait(5000));
        QCOMPARE(page.view(), tavrel::widgets::ListPageView::Value::Error);
    }

    // This machine, through the real source: its OS is named, and there is no cellular figure.
    void thisMachine()
    {
        const SystemInfo info = systemInfoFrom(LocalSystemFactsSource().read());
        QVERIFY(info.osVersion && !info.osVersion->isEmpty());
        QVERIFY(!info.cellularSignalStrength && !info.carrierName);
    }
};

QTEST_MAIN(TestSystemInfo)
#include "tst_system_info.moc"
