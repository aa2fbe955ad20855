#pragma once

#include <QFont>
#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QQmlEngine;
class QJSEngine;

namespace tavrel::widgets {

/// The colour roles of the brand dialogs, one set for each theme brightness.
class BrandDialogTokens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The light roles (surface, surfaceMuted, textPrimary, … shadow).
    Q_PROPERTY(QVariantMap light READ light CONSTANT)
    /// The dark roles.
    Q_PROPERTY(QVariantMap dark READ dark CONSTANT)
public:
    explicit BrandDialogTokens(QObject* parent = nullptr) : QObject(parent) { }
    static QVariantMap light();
    static QVariantMap dark();
    /// The roles for a dark or light theme.
    Q_INVOKABLE static QVariantMap of(bool isDark) { return isDark ? dark() : light(); }
};

/// The outcome of a yes/no question: true (confirmed), false (declined) or none (dismissed).
using ConfirmResult = std::optional<bool>;

/// The yes/no questions of the application. `BrandDialogHost` in the root window draws them;
/// without a host a question ends at once with no answer.
class BrandDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The question on screen (id, title, message, confirmText, cancelText), empty when none.
    Q_PROPERTY(QVariantMap current READ current NOTIFY currentChanged)
public:
    static BrandDialogs& instance();
    static BrandDialogs* create(QQmlEngine*, QJSEngine*);

    /// Asks; `done` gets the answer once. Questions asked while one is up wait their turn.
    void ask(const QString& title, const QString& message, const QString& confirmText, const QString& cancelText,
             std::function<void(ConfirmResult)> done);
    /// From pages: `callback` gets true, false or undefined.
    Q_INVOKABLE void confirm(const QString& title, const QString& message, const QString& confirmText,
                             const QString& cancelText, const QJSValue& callback);

    /// The host's answer to question `id`: true or false from the buttons, undefined when the
    /// barrier or Escape dismissed it.
    Q_INVOKABLE void answer(int id, const QVariant& result);

    /// The action of a dialog's `actions` ({label, onPressed, isPrimary, isDestructive}) whose
    /// button takes the keyboard focus as the dialog opens, so that Enter or Space on it does no
    /// harm: the first one neither primary nor destructive (再想想, 取消, 稍后再说), else the first
    /// that is not destructive, else the first; -1 when there is none.
    Q_INVOKABLE static int safeAction(const QVariantList& actions);

    /// What each line of the dialog's wrapped `text` (in `font`, `width` wide) may hold, for
    /// the text's lineLaidOut: see clauseLineWidths.
    Q_INVOKABLE static QVariantList lineWidths(const QString& text, const QFont& font, qreal width);

    Q_INVOKABLE void attachHost(QObject* host);
    Q_INVOKABLE void detachHost(QObject* host);

    QVariantMap current() const;

signals:
    void currentChanged();

private:
    BrandDialogs() = default;
    struct Question {
        int id;
        QString title, message, confirmText, cancelText;
        std::function<void(ConfirmResult)> done;
    };
    void finishAll();

    QPointer<QObject> m_host;
    QList<Question> m_queue;
    int m_nextId = 1;
};

/// Whether a line of running text may end before `text[at]` with a sentence kept whole: at the
/// end, after a clause's punctuation, or at a space. A line of Han text may break between any
/// two characters, but a break inside a clause splits its words ("不可恢|复").
bool clauseBreakAt(const QString& text, qsizetype at);

/// The width each line of `text`, wrapped in `font` at `width` as a text item wraps it, is to be
/// given so that it ends where clauseBreakAt allows: narrower than `width` where the line would
/// end inside a clause, `width` itself where it ends well already or where no such end fits (a
/// clause longer than a line breaks as the text would). One entry per line but the last; empty
/// for a text on one line.
QVariantList clauseLineWidths(const QString& text, const QFont& font, qreal width);

/// Asks a yes/no question in the brand dialog: cancel first, then the red confirm button.
/// Only the confirm button gives true; dismissing gives no value.
QCoro::Task<ConfirmResult> showBrandConfirmDialog(QString title, QString message, QString confirmText,
                                                  QString cancelText);

} // namespace tavrel::widgets
