#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QtQml/qqmlregistration.h>

namespace tavrel::platform {

/// The `host` of a web-view window's page (WebViewWindow.qml): what the view reports goes to
/// the window that made it, which decides what passes. The page only lays out and forwards.
class WebViewWindowHost final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("each web-view window makes the host of its own page")
public:
    /// The window's side of the page's calls.
    class Window {
    public:
        virtual ~Window() = default;
        virtual bool navigationAllowed(const QUrl& url, bool mainFrame) = 0;
        virtual void documentChanged(const QUrl& url) = 0;
        virtual void loadingChanged(int status, const QUrl& url, int errorDomain, int errorCode,
                                    const QString& error) = 0;
        virtual void popUp(const QUrl& url, bool userInitiated) = 0;
        virtual void certificateError(QWebEngineCertificateError error) = 0;
        virtual void windowClosing() = 0;
    };

    /// Lives no longer than `window`.
    explicit WebViewWindowHost(Window& window) : m_window(&window) { }

    /// Whether the view may go to `url`, in its main document or in a frame; false refuses it.
    Q_INVOKABLE bool navigationAllowed(const QUrl& url, bool mainFrame)
    {
        return m_window->navigationAllowed(url, mainFrame);
    }
    /// The view's main document is now at `url`.
    Q_INVOKABLE void documentChanged(const QUrl& url) { m_window->documentChanged(url); }
    /// A load started, succeeded or failed (the view's WebEngineLoadingInfo, field by field).
    Q_INVOKABLE void loadingChanged(int status, const QUrl& url, int errorDomain, int errorCode, const QString& error)
    {
        m_window->loadingChanged(status, url, errorDomain, errorCode, error);
    }
    /// The page asked for a new window for `url`.
    Q_INVOKABLE void popUp(const QUrl& url, bool userInitiated) { m_window->popUp(url, userInitiated); }
    /// A certificate the engine would not accept; the window accepts or rejects it.
    Q_INVOKABLE void certificateError(QWebEngineCertificateError error)
    {
        m_window->certificateError(std::move(error));
    }
    /// The user closes the window.
    Q_INVOKABLE void windowClosing() { m_window->windowClosing(); }

private:
    Window* m_window;
};

} // namespace tavrel::platform
