#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "base/di/container.h"

namespace tavrel::server_list {

/// The sample server list page: filters, sort, search, the shown cards and the summary. Its
/// connect records the demonstration connection once the dialog has succeeded.
class SampleServerListController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The region filter ("全部" at first).
    Q_PROPERTY(QString region READ region WRITE setRegion NOTIFY changed)
    /// The sort order ("推荐" at first).
    Q_PROPERTY(QString sortOrder READ sortOrder WRITE setSortOrder NOTIFY changed)
    /// The search text.
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    /// The region filter's values, in menu order.
    Q_PROPERTY(QStringList regions READ regions CONSTANT)
    /// The sort's values, in menu order.
    Q_PROPERTY(QStringList sortOrders READ sortOrders CONSTANT)
    /// The shown cards: [{name, code, badgeColour, recommended, premium, latency, latencyInk,
    /// load, loadInk, quality}].
    Q_PROPERTY(QVariantList servers READ servers NOTIFY changed)
    /// The summary band: {servers, recommended, premium}.
    Q_PROPERTY(QVariantMap summary READ summary NOTIFY changed)
    /// True while the connection dialog runs, for `connectingTo`.
    Q_PROPERTY(bool connecting READ connecting NOTIFY connectingChanged)
    /// The arguments of the connect in progress (as connectionInfo gives them).
    Q_PROPERTY(QVariantMap connectingTo READ connectingTo NOTIFY connectingChanged)
public:
    explicit SampleServerListController(QObject* parent = nullptr);

    QString region() const { return m_region; }
    void setRegion(const QString& region);
    QString sortOrder() const { return m_sort; }
    void setSortOrder(const QString& sort);
    QString search() const { return m_search; }
    void setSearch(const QString& search);
    QStringList regions() const;
    QStringList sortOrders() const;
    QVariantList servers() const;
    QVariantMap summary() const;

    /// The connection's arguments for the shown card `row`: {serverName, location, countryCode,
    /// ping, load}; empty for a row that is not shown.
    Q_INVOKABLE QVariantMap connectionInfo(int row) const;
    /// The dialog succeeded: the server becomes the demonstration connection.
    Q_INVOKABLE void recordConnection(const QVariantMap& info);

    bool connecting() const { return m_connecting; }
    QVariantMap connectingTo() const { return m_connectingTo; }
    /// A card's connect: the dialog opens for the shown card `row`, unless one runs or the row
    /// is not shown.
    Q_INVOKABLE void connectTo(int row);
    /// The dialog's end: it closes; after a success the server becomes the demonstration
    /// connection and `connected` tells the page.
    Q_INVOKABLE void finishConnect(bool succeeded);
    /// The detail page opened from the "已连接到" line closed with `outcome`: its "断开" sends
    /// `disconnected`.
    Q_INVOKABLE void detailClosed(const QVariant& outcome);

    void classBegin() override { }
    void componentComplete() override;
    /// For tests without QML.
    void attach(di::Container* container);

signals:
    void changed();
    void connectingChanged();
    /// A connect succeeded: `message` ("已连接到 " and the server) for the snack bar, whose
    /// "查看详情" opens the detail page with `info`.
    void connected(const QString& message, const QVariantMap& info);
    /// The demonstration connection was ended on the detail page.
    void disconnected();

private:
    QPointer<di::Container> m_container;
    // Keeps the demonstration connection while the list is shown.
    di::Subscription m_connection;
    QString m_region = QStringLiteral("全部");
    QString m_sort = QStringLiteral("推荐");
    QString m_search;
    bool m_connecting = false;
    QVariantMap m_connectingTo;
};

} // namespace tavrel::server_list
