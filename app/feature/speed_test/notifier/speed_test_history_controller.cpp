#include "speed_test_history_controller.h"

#include <QTimer>

#include "app/core/qml/qml_scope.h"
#include "app/core/toast/toast.h"
#include "app/core/widgets/brand_dialogs.h"
#include "app/feature/speed_test/data/speed_test_service.h"
#include "app/feature/speed_test/notifier/speed_test_page_controller.h"

namespace tavrel::speed_test {

using View = widgets::ListPageView::Value;

namespace {

QString mbps(double v, int decimals)
{
    return QString::number(v, 'f', decimals) + QStringLiteral(" Mbps");
}

QVariantMap detailRow(const QString& label, const QString& value)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

} // namespace

class HistoryClearAccess {
public:
    static QCoro::Task<> run(QPointer<SpeedTestHistoryController> page)
    {
        const auto answer = co_await widgets::showBrandConfirmDialog(
            QStringLiteral("清除所有记录"), QStringLiteral("确定要清除所有测速记录吗？此操作不可恢复。"),
            QStringLiteral("清除"), QStringLiteral("取消"));
        if (page && answer == true) page->clearConfirmed();
    }
};

RecordAverages recordAverages(const std::vector<SpeedTestResult>& records)
{
    RecordAverages out;
    if (records.empty()) return out;
    double down = 0, up = 0;
    qint64 ping = 0;
    for (const SpeedTestResult& r : records) {
        down += r.downloadSpeed;
        up += r.uploadSpeed;
        ping += r.ping;
    }
    const auto n = qint64(records.size());
    out.download = down / double(n);
    out.upload = up / double(n);
    out.ping = int(ping / n);
    return out;
}

std::vector<SpeedTestResult> filteredRecords(const std::vector<SpeedTestResult>& records,
                                             std::optional<SpeedTestType> filter)
{
    if (!filter) return records;
    std::vector<SpeedTestResult> out;
    for (const SpeedTestResult& r : records)
        if (r.type == *filter) out.push_back(r);
    return out;
}

QVariantList recordDetailRows(const SpeedTestResult& r)
{
    QVariantList rows{
        detailRow(QStringLiteral("测速类型"), label(r.type)),
        detailRow(QStringLiteral("测试时间"), r.timestamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
        detailRow(QStringLiteral("下载速度"), mbps(r.downloadSpeed, 2)),
        detailRow(QStringLiteral("上传速度"), mbps(r.uploadSpeed, 2)),
        detailRow(QStringLiteral("Ping"), QString::number(r.ping) + QStringLiteral(" ms")),
        detailRow(QStringLiteral("Jitter"), QString::number(r.jitter, 'f', 2) + QStringLiteral(" ms")),
        detailRow(QStringLiteral("丢包率"), QString::number(r.packetLoss, 'f', 2) + u'%'),
        detailRow(QStringLiteral("服务器"), r.serverName),
        detailRow(QStringLiteral("位置"), r.serverLocation),
    };
    if (r.testUrl) rows.append(detailRow(QStringLiteral("测试地址"), *r.testUrl));
    rows.append(detailRow(QStringLiteral("持续时间"), QString::number(r.duration) + QStringLiteral(" 秒")));
    return rows;
}

void SpeedTestHistoryController::setContainer(di::Container* container)
{
    m_container = container;
}

void SpeedTestHistoryController::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
    // The first load runs once the page has drawn its busy indicator.
    QTimer::singleShot(0, this, [this] { load(); });
}

void SpeedTestHistoryController::load()
{
    std::expected<std::vector<SpeedTestResult>, QString> loaded = std::unexpected(QStringLiteral("测速服务不可用"));
    try {
        if (!m_service && m_container) m_service = m_container->read(speedTestServiceProvider);
        if (m_service) loaded = m_service->getTestRecords();
    } catch (const std::exception& e) {
        loaded = std::unexpected(QString::fromUtf8(e.what()));
    }
    if (loaded) {
        m_records = std::move(*loaded);
    } else {
        // A failed load must not leave the page spinning: it shows as empty, and says why.
        m_records.clear();
        Toast::error(QStringLiteral("加载测速记录失败: ") + loaded.error());
    }
    m_view = filteredRecords(m_records, m_filter).empty() ? View::Empty : View::List;
    emit changed();
}

QVariantList SpeedTestHistoryController::types() const
{
    return speedTestTypeChips();
}

// The averages are those of the records shown: a filter narrows them with the list.
QString SpeedTestHistoryController::statsTitle() const
{
    const auto shown = filteredRecords(m_records, m_filter);
    const QString count = QStringLiteral("(%1/%2 条记录)").arg(shown.size()).arg(kMaxSpeedTestRecords);
    if (!m_filter) return QStringLiteral("平均数据 ") + count;
    return QStringLiteral("平均数据 · %1 ").arg(label(*m_filter)) + count;
}

bool SpeedTestHistoryController::hasShownRecords() const
{
    return !filteredRecords(m_records, m_filter).empty();
}

QString SpeedTestHistoryController::averageDownload() const
{
    return mbps(recordAverages(filteredRecords(m_records, m_filter)).download, 1);
}

QString SpeedTestHistoryController::averageUpload() const
{
    return mbps(recordAverages(filteredRecords(m_records, m_filter)).upload, 1);
}

QString SpeedTestHistoryController::averagePing() const
{
    return QString::number(recordAverages(filteredRecords(m_records, m_filter)).ping) + QStringLiteral(" ms");
}

QString SpeedTestHistoryController::emptyTitle() const
{
    if (m_records.empty() || !m_filter) return QStringLiteral("暂无测速记录");
    return QStringLiteral("暂无%1记录").arg(label(*m_filter));
}

QString SpeedTestHistoryController::emptyHint() const
{
    if (m_records.empty() || !m_filter) return QStringLiteral("开始您的第一次测速吧");
    return QStringLiteral("选择“全部”查看其他 %1 条记录").arg(m_records.size());
}

QVariantList SpeedTestHistoryController::cards() const
{
    QVariantList out;
    const auto shown = filteredRecords(m_records, m_filter);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const SpeedTestResult& r = shown[i];
        out.append(QVariantMap{{QStringLiteral("index"), int(i)},
                               {QStringLiteral("typeLabel"), label(r.type)},
                               {QStringLiteral("icon"), iconName(r.type)},
                               {QStringLiteral("time"), r.timestamp.toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
                               {QStringLiteral("download"), mbps(r.downloadSpeed, 1)},
                               {QStringLiteral("upload"), mbps(r.uploadSpeed, 1)},
                               {QStringLiteral("ping"), QString::number(r.ping) + QStringLiteral(" ms")},
                               {QStringLiteral("server"), r.serverName + QStringLiteral(" - ") + r.serverLocation}});
    }
    return out;
}

void SpeedTestHistoryController::tapFilter(int value)
{
    std::optional<SpeedTestType> next;
    if (value >= 0 && value < int(allSpeedTestTypes().size()) && m_filter != SpeedTestType(value))
        next = SpeedTestType(value);
    if (next == m_filter) return;
    m_filter = next;
    if (m_view != View::Loading) m_view = filteredRecords(m_records, m_filter).empty() ? View::Empty : View::List;
    emit changed();
}

QVariantList SpeedTestHistoryController::details(int index) const
{
    const auto shown = filteredRecords(m_records, m_filter);
    if (index < 0 || index >= int(shown.size())) return {};
    return recordDetailRows(shown[std::size_t(index)]);
}

void SpeedTestHistoryController::requestClear()
{
    HistoryClearAccess::run(QPointer<SpeedTestHistoryController>(this));
}

void SpeedTestHistoryController::clearConfirmed()
{
    if (!m_service || !m_service->clearRecords()) return;
    m_records.clear();
    m_view = View::Empty;
    emit changed();
    Toast::info(QStringLiteral("已清除所有记录"), Millis(4000));
}

} // namespace tavrel::speed_test
