#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "base/time/clock.h"

namespace tavrel::widgets {

/// A dialog that a click closes takes the rest of that click's gesture with it: presses on the
/// window that still belong to it (the second click of a double click on the dialog's button)
/// reach nothing that lay beneath the dialog. The dialog tells it when it opens and closes.
class DialogClickShield : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// Any item of the dialog's window.
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    /// True while presses are kept from what lay beneath the closed dialog.
    Q_PROPERTY(bool holding READ holding NOTIFY holdingChanged)
public:
    explicit DialogClickShield(QObject* parent = nullptr) : QObject(parent) { }
    ~DialogClickShield() override;

    QQuickItem* item() const { return m_item; }
    void setItem(QQuickItem* item);
    bool holding() const { return m_holding; }

    /// The dialog is shown: presses on the window are watched from now on.
    Q_INVOKABLE void opened();
    /// The dialog has gone: when the last press came within the gesture interval (or a button is
    /// still down), presses are held back until the gesture is over.
    Q_INVOKABLE void closed();

signals:
    void itemChanged();
    void holdingChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Clock& clock() const;
    void watch(QQuickWindow* window);
    void setHolding(bool holding);
    /// Ends the hold once the gesture interval has passed since the last press.
    void scheduleEnd();

    QPointer<QQuickItem> m_item;
    QPointer<QQuickWindow> m_window;
    bool m_watching = false;
    bool m_holding = false;
    bool m_buttonDown = false;
    bool m_swallowRelease = false;
    /// The gesture interval passed while a button was down: its release ends the hold.
    bool m_endOnRelease = false;
    std::optional<qint64> m_lastPressMs;
    QPointF m_lastPressAt;
    std::unique_ptr<TimerHandle> m_end;
};

} // namespace tavrel::widgets
