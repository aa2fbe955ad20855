#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

namespace tavrel::desktop {

/// What the DNS settings page decides: the rows of each side, the saving flag, the status line,
/// and the add dialog's submit with its error. Texts are translation keys; the page shows them
/// through I18n.
class WindowsDnsSettingsController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// False: the page is empty.
    Q_PROPERTY(bool enabled READ enabled NOTIFY settingsChanged)
    /// True while a choice or reset is being saved; every control is disabled then.
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    /// The key of the status line: the last save's outcome, else the apply hint.
    Q_PROPERTY(QString statusKey READ statusKey NOTIFY statusChanged)
    /// The key of the local section's description.
    Q_PROPERTY(QString localDescriptionKey READ localDescriptionKey NOTIFY settingsChanged)
    /// Local rows: {address, selected, isDefault, isCustom, key}, presets first.
    Q_PROPERTY(QVariantList localRows READ localRows NOTIFY settingsChanged)
    /// Remote rows, as the local ones.
    Q_PROPERTY(QVariantList remoteRows READ remoteRows NOTIFY settingsChanged)
    /// True while the add dialog's address is being saved; the dialog cannot be dismissed then.
    Q_PROPERTY(bool addSubmitting READ addSubmitting NOTIFY addChanged)
    /// The key of the add dialog's error line, empty when there is none.
    Q_PROPERTY(QString addErrorKey READ addErrorKey NOTIFY addChanged)
public:
    explicit WindowsDnsSettingsController(QObject* parent = nullptr);

    bool enabled() const;
    bool saving() const { return m_saving; }
    QString statusKey() const;
    QString localDescriptionKey() const;
    QVariantList localRows() const { return rows(true); }
    QVariantList remoteRows() const { return rows(false); }
    bool addSubmitting() const { return m_addSubmitting; }
    QString addErrorKey() const { return m_addErrorKey; }

    /// The user tapped a row: ignored while saving or when it is already chosen.
    Q_INVOKABLE void choose(const QString& address, bool isLocal);
    /// The user removed one of their own entries (a chosen one gives way to the default).
    Q_INVOKABLE void remove(const QString& address, bool isLocal);
    /// The user confirmed the reset dialog.
    Q_INVOKABLE void reset();
    /// The add dialog opens: its error is cleared.
    Q_INVOKABLE void beginAdd();
    /// The add dialog submits `text` for one side; addSucceeded() follows a stored address.
    Q_INVOKABLE void submitAdd(const QString& text, bool isLocal);
    /// The same dialog, opened on the user's entry `original`, submits its new text;
    /// addSucceeded() follows the stored change.
    Q_INVOKABLE void submitEdit(const QString& original, const QString& text, bool isLocal);

    void classBegin() override { }
    void componentComplete() override;

signals:
    void settingsChanged();
    void savingChanged();
    void statusChanged();
    void addChanged();
    /// The address was added and chosen: the dialog closes.
    void addSucceeded();

private:
    QVariantList rows(bool isLocal) const;
    void setSaving(bool saving);
    void setStatus(const QString& key);
    static QCoro::Task<> save(QPointer<WindowsDnsSettingsController> self, std::function<QCoro::Task<>()> action);
    /// Adds `text`, or with `original` puts it in that entry's place.
    static QCoro::Task<> add(QPointer<WindowsDnsSettingsController> self, QString text, bool isLocal,
                             std::optional<QString> original);

    QPointer<di::Container> m_container;
    di::Subscription m_subscription;
    bool m_saving = false;
    QString m_status;
    bool m_addSubmitting = false;
    QString m_addErrorKey;
};

} // namespace tavrel::desktop
