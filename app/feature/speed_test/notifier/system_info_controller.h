#pragma once

#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "app/core/qml/page_controller.h"
#include "app/feature/speed_test/model/system_info.h"

namespace tavrel::speed_test {

/// The page's four sections: {title, color, icon, rows: [{label, value, copyable, valueColor}]}.
/// A fact that does not exist here reads "-", has no rating colour and no copy button.
QVariantList systemInfoSections(const SystemInfo& info);

/// What the system information page decides: loading (the first load once the ring is drawn,
/// and the refresh button), the sections or the error view, and copying.
class SystemInfoController : public tavrel::qml::ListPageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
public:
    using ListPageController::ListPageController;

    QVariantList sections() const { return m_info ? systemInfoSections(*m_info) : QVariantList{}; }

    /// The copy button of a row: puts `text` on the clipboard, no message.
    Q_INVOKABLE void copy(const QString& text);

protected:
    void attach() override;
    QCoro::Task<> reload() override;

private:
    std::optional<SystemInfo> m_info;
};

} // namespace tavrel::speed_test
