#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::toast_test {

/// The toast test page's buttons: every kind of toast and the loading HUD, on demand. The
/// three-second follow-ups run on the application's clock and outlive the page, as the toasts
/// and the HUD do.
class ToastTestController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
public:
    static constexpr Millis kFollowUp{3000};

    explicit ToastTestController(QObject* parent = nullptr) : QObject(parent) { }

    /// "成功提示", "错误提示", "信息提示", "警告提示": a message toast with its default duration.
    Q_INVOKABLE void showSuccess();
    Q_INVOKABLE void showError();
    Q_INVOKABLE void showInfo();
    Q_INVOKABLE void showWarning();
    /// "Loading Toast": the loading toast; every toast goes three seconds later.
    Q_INVOKABLE void showLoadingToast();
    /// "显示 Loading HUD": a HUD the backdrop does not close; hidden three seconds later.
    Q_INVOKABLE void showHud();
    /// "可点击关闭的 Loading": a HUD a tap on the backdrop closes.
    Q_INVOKABLE void showDismissibleHud();
    /// "隐藏 Loading HUD".
    Q_INVOKABLE void hideHud();

    /// Uses `container` instead of the QML engine's (tests without a page).
    void setContainer(di::Container* container) { m_container = container; }
    void classBegin() override { }
    void componentComplete() override;

private:
    QPointer<di::Container> m_container;
};

} // namespace tavrel::toast_test
