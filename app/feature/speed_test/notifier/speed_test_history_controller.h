#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "app/feature/speed_test/model/speed_test_models.h"
#include "app/core/widgets/page_views.h"
#include "base/di/container.h"

namespace tavrel::speed_test {

class SpeedTestService;

/// Means over all records: download and upload in Mbps, ping in whole ms (remainder dropped).
struct RecordAverages {
    double download = 0;
    double upload = 0;
    int ping = 0;
    bool operator==(const RecordAverages&) const = default;
};
RecordAverages recordAverages(const std::vector<SpeedTestResult>& records);
/// The records of `filter` (all when none), in their order.
std::vector<SpeedTestResult> filteredRecords(const std::vector<SpeedTestResult>& records,
                                             std::optional<SpeedTestType> filter);
/// The details sheet's rows: {label, value}; "测试地址" only for a record with an address.
QVariantList recordDetailRows(const SpeedTestResult& record);

/// What the records page decides: the load, the filter, the averages, the cards and the clear.
class SpeedTestHistoryController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// Which body the page shows.
    Q_PROPERTY(tavrel::widgets::ListPageView::Value view READ view NOTIFY changed)
    /// Whether any record exists (the delete button and the averages show).
    Q_PROPERTY(bool hasRecords READ hasRecords NOTIFY changed)
    /// The filter's type value, -1 for all.
    Q_PROPERTY(int filter READ filter NOTIFY changed)
    /// The filter chips after "全部": {value, label, icon}.
    Q_PROPERTY(QVariantList types READ types CONSTANT)
    /// Whether the filter shows any record (the averages card shows).
    Q_PROPERTY(bool hasShownRecords READ hasShownRecords NOTIFY changed)
    /// The empty state's two lines: no record at all invites the first test; a filter that
    /// shows none says so and points at the others.
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyHint READ emptyHint NOTIFY changed)
    /// "平均数据 (N/300 条记录)" and the three means of the records shown (the filter's).
    Q_PROPERTY(QString statsTitle READ statsTitle NOTIFY changed)
    Q_PROPERTY(QString averageDownload READ averageDownload NOTIFY changed)
    Q_PROPERTY(QString averageUpload READ averageUpload NOTIFY changed)
    Q_PROPERTY(QString averagePing READ averagePing NOTIFY changed)
    /// The shown cards: {index, typeLabel, icon, time, download, upload, ping, server}.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
public:
    explicit SpeedTestHistoryController(QObject* parent = nullptr) : QObject(parent) { }

    widgets::ListPageView::Value view() const { return m_view; }
    bool hasRecords() const { return !m_records.empty(); }
    int filter() const { return m_filter ? int(*m_filter) : -1; }
    QVariantList types() const;
    QString statsTitle() const;
    bool hasShownRecords() const;
    QString emptyTitle() const;
    QString emptyHint() const;
    QString averageDownload() const;
    QString averageUpload() const;
    QString averagePing() const;
    QVariantList cards() const;

    /// Tapping a chip: -1 is "全部"; the selected type's chip again removes the filter.
    Q_INVOKABLE void tapFilter(int value);
    /// The sheet's rows of the shown card `index`.
    Q_INVOKABLE QVariantList details(int index) const;
    /// Asks, then clears every record.
    Q_INVOKABLE void requestClear();
    /// Reads the stored records (once after the page is built).
    Q_INVOKABLE void load();

    void setContainer(di::Container* container);
    void classBegin() override { }
    void componentComplete() override;

signals:
    void changed();

private:
    friend class HistoryClearAccess;
    void clearConfirmed();

    QPointer<di::Container> m_container;
    std::shared_ptr<SpeedTestService> m_service;
    widgets::ListPageView::Value m_view = widgets::ListPageView::Value::Loading;
    std::vector<SpeedTestResult> m_records;
    std::optional<SpeedTestType> m_filter;
};

} // namespace tavrel::speed_test
