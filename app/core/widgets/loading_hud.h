#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tavrel::widgets {

/// The one global, modal waiting card over the whole window. `LoadingHUDLayer` in the root
/// window is its host; before the host exists `show` does nothing.
class LoadingHud : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LoadingHUD)
    QML_SINGLETON
    /// True while the card is up.
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
    /// The message of the card on screen.
    Q_PROPERTY(QString message READ message NOTIFY changed)
    /// Whether a tap on the dimmed layer hides the card.
    Q_PROPERTY(bool barrierDismissible READ barrierDismissible NOTIFY changed)
public:
    /// The process-wide instance.
    static LoadingHud& instance();
    static LoadingHud* create(QQmlEngine*, QJSEngine*);

    /// Shows the card with `message`; while one is up the first message stays.
    Q_INVOKABLE void show(const QString& message, bool barrierDismissible = false);
    /// Removes the card at once; nothing while none is up.
    Q_INVOKABLE void hide();
    /// A tap on the layer: hides only a dismissible card.
    Q_INVOKABLE void barrierTapped();

    /// The layer that draws the card registers here for as long as it lives.
    Q_INVOKABLE void attachHost(QObject* host);
    Q_INVOKABLE void detachHost(QObject* host);
    bool hasHost() const { return !m_host.isNull(); }

    bool showing() const { return m_showing; }
    QString message() const { return m_message; }
    bool barrierDismissible() const { return m_barrierDismissible; }

signals:
    void changed();

private:
    LoadingHud() = default;
    QPointer<QObject> m_host;
    bool m_showing = false;
    QString m_message;
    bool m_barrierDismissible = false;
};

} // namespace tavrel::widgets
