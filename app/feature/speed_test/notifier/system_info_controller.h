#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "app/feature/speed_test/model/system_info.h"
#include "base/di/container.h"

namespace tavrel::speed_test {

/// The page's four sections: {title, color, icon, rows: [{label, value, copyable, valueColor}]}.
/// A fact that does not exist here reads "-", has no rating colour and no copy button.
QVariantList systemInfoSections(const SystemInfo& info);

/// What the system information page decides: loading, the sections, refresh and copying.
class SystemInfoController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasInfo READ hasInfo NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
public:
    explicit SystemInfoController(QObject* parent = nullptr) : QObject(parent) { }

    bool loading() const { return m_loading; }
    bool hasInfo() const { return m_info.has_value(); }
    QVariantList sections() const { return m_info ? systemInfoSections(*m_info) : QVariantList{}; }

    /// The refresh button (and the first load).
    Q_INVOKABLE void refresh();
    /// The copy button of a row: puts `text` on the clipboard, no message.
    Q_INVOKABLE void copy(const QString& text);

    void setContainer(di::Container* container) { m_container = container; }
    void classBegin() override { }
    void componentComplete() override;

signals:
    void changed();

private:
    QPointer<di::Container> m_container;
    bool m_loading = true;
    std::optional<SystemInfo> m_info;
};

} // namespace tavrel::speed_test
