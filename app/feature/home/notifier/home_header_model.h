#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "app/core/qml/page_controller.h"
#include "app/core/widgets/action_gate.h"
#include "base/di/container.h"
#include "app/feature/home/model/home_texts.h"

namespace tavrel::home {

/// The home header's texts: the application name, the region line and the mode line, kept
/// up to date from the stored selection, the outbound mode and the application information.
class HomeHeaderModel : public tavrel::qml::PageController {
    Q_OBJECT
    QML_ELEMENT
    /// The application's name; empty while it loads or when that failed.
    Q_PROPERTY(QString appName READ appName NOTIFY changed)
    /// "智能选择", "未选择地区", or the country name with its line.
    Q_PROPERTY(QString regionText READ regionText NOTIFY changed)
    /// "全局代理" or "智能分流".
    Q_PROPERTY(QString modeText READ modeText NOTIFY changed)
public:
    using PageController::PageController;

    QString appName() const { return m_appName; }
    QString regionText() const { return m_regionText; }
    QString modeText() const { return m_modeText; }

signals:
    void changed();

protected:
    void attach() override;

private:
    void update();

    QString m_appName;
    QString m_regionText;
    QString m_modeText = QStringLiteral("智能分流");
};

/// The two-way switch between smart routing and the global proxy.
class OutboundModeModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// 0 for "智能分流" (rule), 1 for "全局代理" (anything but rule).
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    /// The line under the switch while connected: a change applies at the next connection.
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
public:
    explicit OutboundModeModel(QObject* parent = nullptr) : QObject(parent) { }

    int selectedIndex() const { return m_index; }
    QString hint() const { return outboundModeHint(m_connected, m_changedWhileConnected); }
    /// The user chose item `index`: 0 sets the rule mode, 1 the global mode.
    Q_INVOKABLE void choose(int index);

    void classBegin() override { }
    void componentComplete() override;

signals:
    void changed();

private:
    QPointer<di::Container> m_container;
    di::Subscription m_subscription;
    di::Subscription m_connection;
    int m_index = 0;
    bool m_connected = false;
    bool m_changedWhileConnected = false;
    /// The changes: one at a time (stored and handed to the engine), one for each gesture.
    widgets::ActionGate m_gate;
};

} // namespace tavrel::home
