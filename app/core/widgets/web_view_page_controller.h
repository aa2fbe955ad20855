#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "app/core/widgets/action_gate.h"

namespace tavrel::widgets {

/// The address rule of the external page: the address to open, or none when `url` is not
/// one. Full addresses must be http or https (any case) and stay unchanged; a bare host name
/// with a dot gets "https://" in front; anything else is invalid.
std::optional<QString> validateAndFormatUrl(const QString& url);

/// What `WebViewPage` decides: which address it shows, whether it may open it, and opening it
/// in the system browser through the URL launcher. It never opens the browser by itself.
class WebViewPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The address the page was given.
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY changed)
    /// True when `url` is an address that may be opened.
    Q_PROPERTY(bool valid READ valid NOTIFY changed)
    /// The normalised address when valid, else `url` unchanged.
    Q_PROPERTY(QString displayAddress READ displayAddress NOTIFY changed)
public:
    explicit WebViewPageController(QObject* parent = nullptr) : QObject(parent) { }

    QString url() const { return m_url; }
    void setUrl(const QString& url);
    bool valid() const { return m_address.has_value(); }
    QString displayAddress() const { return m_address.value_or(m_url); }

    /// Opens the address in the system browser; nothing when it is invalid, while the browser
    /// is being started, or for the rest of the gesture that started it. A launcher that
    /// answers false or fails gives `openFailed`.
    Q_INVOKABLE void open();

signals:
    void changed();
    /// The browser could not be started; the page tells the user for 4 s.
    void openFailed();

private:
    QString m_url;
    std::optional<QString> m_address;
    ActionGate m_gate;
};

} // namespace tavrel::widgets
