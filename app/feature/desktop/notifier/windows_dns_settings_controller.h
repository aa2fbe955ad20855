#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "app/core/widgets/action_gate.h"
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
    /// The address dialog is open, to add an address or to change one of the user's own.
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY addChanged)
    /// The side the dialog adds to or edits on.
    Q_PROPERTY(bool dialogIsLocal READ dialogIsLocal NOTIFY addChanged)
    /// The text the dialog's field starts with: empty to add, the entry to edit.
    Q_PROPERTY(QString dialogInitialText READ dialogInitialText NOTIFY addChanged)
    /// The keys of the dialog's title and its confirming button, and its field's hint.
    Q_PROPERTY(QString dialogTitleKey READ dialogTitleKey NOTIFY addChanged)
    Q_PROPERTY(QString dialogConfirmKey READ dialogConfirmKey NOTIFY addChanged)
    Q_PROPERTY(QString dialogHint READ dialogHint NOTIFY addChanged)
    /// True while the dialog's address is being saved; the dialog cannot be dismissed then.
    Q_PROPERTY(bool addSubmitting READ addSubmitting NOTIFY addChanged)
    /// The key of the dialog's error line, empty when there is none.
    Q_PROPERTY(QString addErrorKey READ addErrorKey NOTIFY addChanged)
public:
    explicit WindowsDnsSettingsController(QObject* parent = nullptr);

    bool enabled() const;
    bool saving() const { return m_saveGate.running(); }
    QString statusKey() const;
    QString localDescriptionKey() const;
    QVariantList localRows() const { return rows(true); }
    QVariantList remoteRows() const { return rows(false); }
    bool dialogOpen() const { return m_dialog.has_value(); }
    bool dialogIsLocal() const { return !m_dialog || m_dialog->isLocal; }
    QString dialogInitialText() const { return m_dialog ? m_dialog->original.value_or(QString()) : QString(); }
    QString dialogTitleKey() const;
    QString dialogConfirmKey() const;
    QString dialogHint() const;
    bool addSubmitting() const { return m_addGate.running(); }
    QString addErrorKey() const { return m_addErrorKey; }

    /// The user tapped a row: ignored while saving or when it is already chosen.
    Q_INVOKABLE void choose(const QString& address, bool isLocal);
    /// The user removed one of their own entries (a chosen one gives way to the default).
    Q_INVOKABLE void remove(const QString& address, bool isLocal);
    /// The user confirmed the reset dialog.
    Q_INVOKABLE void reset();
    /// The add button of a side: the dialog opens empty, to add an address there.
    Q_INVOKABLE void openAdd(bool isLocal);
    /// The edit button of the user's entry `address`: the dialog opens on it, to change it.
    Q_INVOKABLE void openEdit(const QString& address, bool isLocal);
    /// Cancel, Escape or the dimming: the dialog closes, except while its address is saved.
    Q_INVOKABLE void closeDialog();
    /// The dialog's confirming button or Enter: `text` is added, or put in the edited entry's
    /// place; the dialog closes once it is stored and stays open with its error otherwise.
    Q_INVOKABLE void submitDialog(const QString& text);

    void classBegin() override { }
    void componentComplete() override;

signals:
    void settingsChanged();
    void savingChanged();
    void statusChanged();
    void addChanged();

private:
    /// The open dialog: its side, and the entry it edits (none: it adds).
    struct Dialog {
        bool isLocal = true;
        std::optional<QString> original;
    };
    QVariantList rows(bool isLocal) const;
    void setStatus(const QString& key);
    static QCoro::Task<> save(QPointer<WindowsDnsSettingsController> self, std::function<QCoro::Task<>()> action,
                              widgets::ActionGate::Ticket ticket);
    /// Starts `action` as a save unless one runs or the click belongs to the last one's gesture.
    void startSave(std::function<QCoro::Task<>()> action);
    /// Adds `text`, or with `original` puts it in that entry's place.
    static QCoro::Task<> add(QPointer<WindowsDnsSettingsController> self, QString text, bool isLocal,
                             std::optional<QString> original, widgets::ActionGate::Ticket ticket);
    void openDialog(Dialog dialog);

    QPointer<di::Container> m_container;
    di::Subscription m_subscription;
    widgets::ActionGate m_saveGate{[this] { emit savingChanged(); }};
    QString m_status;
    std::optional<Dialog> m_dialog;
    widgets::ActionGate m_addGate{[this] { emit addChanged(); }};
    QString m_addErrorKey;
};

} // namespace tavrel::desktop
