#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "base/di/container.h"
#include "app/core/i18n/translations.h"

namespace tavrel::desktop {

/// What the close-behaviour sheet and label decide: the value they show, and storing a choice
/// that differs from the value the sheet was opened with.
class DesktopCloseBehaviorController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The stored behaviour: 0 quitApp, 1 minimizeToTray.
    Q_PROPERTY(int behavior READ behavior NOTIFY behaviorChanged)
    /// The translation key of the stored behaviour's title, for the label.
    Q_PROPERTY(QString titleKey READ titleKey NOTIFY behaviorChanged)
    /// The value the sheet was opened with (its selected option).
    Q_PROPERTY(int current READ current NOTIFY currentChanged)
    /// Why the close button minimises rather than hides: empty while a tray host runs.
    Q_PROPERTY(QString noTrayNote READ noTrayNote NOTIFY trayChanged)
public:
    explicit DesktopCloseBehaviorController(QObject* parent = nullptr);

    int behavior() const;
    QString titleKey() const;
    int current() const { return m_current >= 0 ? m_current : behavior(); }

    QString noTrayNote() const;
    /// The note for a desktop without a tray, in the locale's language.
    static QString noTrayNoteFor(AppLocale locale);

    /// Takes the stored value as the sheet's current one and asks whether the desktop has a
    /// tray (the sheet is opening).
    Q_INVOKABLE void refresh();
    /// The user tapped `value`: stored only when it differs from the sheet's current value.
    /// Returns whether a write was started.
    Q_INVOKABLE bool select(int value);

signals:
    void behaviorChanged();
    void currentChanged();
    void trayChanged();

private:
    void watch();
    int m_current = -1;
    bool m_trayAvailable = true;
    di::Subscription m_subscription;
    bool m_watched = false;
};

} // namespace tavrel::desktop
