#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavrel::widgets {

/// What the theme sheet decides: the mode it opened with, and storing a different choice.
class ThemeSheetController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The mode current when the sheet opened: 0 light, 1 dark, 2 system.
    Q_PROPERTY(int currentMode READ currentMode NOTIFY currentModeChanged)
public:
    explicit ThemeSheetController(QObject* parent = nullptr) : QObject(parent) { }

    int currentMode() const;
    /// Takes the mode on screen now as the sheet's current one.
    Q_INVOKABLE void refresh();
    /// The user chose `mode`: stored (and switched to) only when it differs from the current one.
    /// Returns whether anything was written.
    Q_INVOKABLE bool select(int mode);

signals:
    void currentModeChanged();

private:
    int m_mode = -1;
};

} // namespace tavrel::widgets
