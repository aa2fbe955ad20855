#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavrel::security {

/// What the security overview on "/security" decides. Nothing in this client blocks hosts, so
/// the counts are 0 and the list of recent blocks is empty; the switch only changes the page's
/// own flag, which starts on with every opening.
class SecurityScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The protection switch.
    Q_PROPERTY(bool protectionOn READ protectionOn NOTIFY protectionOnChanged)
    /// The status card's title and text.
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY protectionOnChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY protectionOnChanged)
    /// Today's counts as maps (label, count, tone), in the order of the cards.
    Q_PROPERTY(QVariantList stats READ stats CONSTANT)
    /// The recent blocks as maps (host, category, tone, time); empty, as nothing is blocked.
    Q_PROPERTY(QVariantList recentBlocks READ recentBlocks CONSTANT)
    /// The line in place of the recent blocks when there are none.
    Q_PROPERTY(QString recentBlocksEmptyText READ recentBlocksEmptyText CONSTANT)
public:
    explicit SecurityScreenController(QObject* parent = nullptr) : QObject(parent) { }

    bool protectionOn() const { return m_on; }
    QString statusTitle() const;
    QString statusText() const;
    QVariantList stats() const;
    QVariantList recentBlocks() const { return {}; }
    QString recentBlocksEmptyText() const { return QStringLiteral("暂无拦截记录"); }

    /// The switch was moved to `on`; answers the snack bar's text ("防护已启用" or "防护已关闭").
    Q_INVOKABLE QString setProtection(bool on);

signals:
    void protectionOnChanged();

private:
    bool m_on = true;
};

} // namespace tavrel::security
