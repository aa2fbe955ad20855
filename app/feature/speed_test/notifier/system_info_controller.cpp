#include "system_info_controller.h"

#include <QTimer>

#include "base/async/signal_wait.h"

#include "app/core/share/share_service.h"
#include "app/feature/speed_test/data/speed_test_service.h"
#include "base/logging/logger.h"

namespace tavrel::speed_test {

namespace {

QVariantMap row(const QString& label, const std::optional<QString>& value, bool copyable = false,
                const QString& color = {})
{
    return {{QStringLiteral("label"), label},
            {QStringLiteral("value"), value.value_or(QString::fromUtf8(kUnknownFact))},
            {QStringLiteral("copyable"), copyable && value.has_value()},
            {QStringLiteral("valueColor"), value ? color : QString()}};
}

QVariantMap signalRow(const std::optional<int>& dbm, SignalRating (*rate)(int))
{
    if (!dbm) return row(QStringLiteral("信号强度"), std::nullopt);
    const SignalRating rating = rate(*dbm);
    return row(QStringLiteral("信号强度"), signalText(*dbm, rating), false, rating.color.name());
}

// `ink` is the page palette's role that writes the title in `color`'s hue: the colour itself
// reads too faintly on its own wash.
QVariantMap section(const QString& title, const QString& color, const char* ink, const QString& icon,
                    const QVariantList& rows)
{
    QColor tint(color);
    tint.setAlphaF(0.1f);
    return {{QStringLiteral("title"), title},
            {QStringLiteral("color"), color},
            {QStringLiteral("ink"), QString::fromLatin1(ink)},
            {QStringLiteral("tint"), tint.name(QColor::HexArgb)},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("rows"), rows}};
}

} // namespace

QVariantList systemInfoSections(const SystemInfo& i)
{
    return {section(QStringLiteral("设备信息"), QStringLiteral("#2196F3"), "download", QStringLiteral("phone"),
                    {row(QStringLiteral("设备型号"), i.deviceModel), row(QStringLiteral("设备品牌"), i.deviceBrand),
                     row(QStringLiteral("系统版本"), i.osVersion), row(QStringLiteral("平台"), i.platform),
                     row(QStringLiteral("主机名"), i.hostName)}),
            section(QStringLiteral("网络信息"), QStringLiteral("#4CAF50"), "upload", QStringLiteral("network"),
                    {row(QStringLiteral("网络类型"), i.networkType), row(QStringLiteral("网络接口"), i.interfaceName),
                     row(QStringLiteral("运营商"), i.carrierName), row(QStringLiteral("IP地址"), i.ipAddress, true),
                     row(QStringLiteral("MAC地址"), i.macAddress, true)}),
            section(QStringLiteral("WLAN信息"), QStringLiteral("#9C27B0"), "accentText", QStringLiteral("wifi"),
                    {row(QStringLiteral("WiFi名称"), i.wifiSsid), row(QStringLiteral("BSSID"), i.wifiBssid, true),
                     signalRow(i.wifiSignalStrength, wifiSignalRating), row(QStringLiteral("频段"), i.wifiFrequency)}),
            section(QStringLiteral("移动网络"), QStringLiteral("#FF9800"), "latency", QStringLiteral("cellular"),
                    {row(QStringLiteral("网络类型"), i.cellularType),
                     signalRow(i.cellularSignalStrength, cellularSignalRating), row(QStringLiteral("MCC"), i.mcc),
                     row(QStringLiteral("MNC"), i.mnc)})};
}

void SystemInfoController::attach()
{
    QTimer::singleShot(0, this, [this] { firstLoad(); });
}

QCoro::Task<> SystemInfoController::reload()
{
    QPointer<SystemInfoController> self(this);
    show(widgets::ListPageView::Value::Loading);
    // Read after the ring has been drawn: the facts come from files and the interface list.
    co_await awaitNextTurn();
    if (!self || !container()) co_return;
    try {
        m_info = container()->read(speedTestServiceProvider)->getSystemInfo();
    } catch (const std::exception& e) {
        logging::Logger::named("speed_test").warning(QStringLiteral("system facts: ") + QString::fromUtf8(e.what()));
        m_info.reset();
    }
    show(m_info ? widgets::ListPageView::Value::List : widgets::ListPageView::Value::Error, {}, true);
}

void SystemInfoController::copy(const QString& text)
{
    ShareService::copyWithToast(text, this, QStringLiteral("已复制"), QStringLiteral("speed_test"));
}

} // namespace tavrel::speed_test
