#pragma once

#include <QString>
#include <QVariant>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/feature/activity_webview/bridge/bridge_messages.h"
#include "app/feature/activity_webview/bridge/bridge_origin.h"

namespace tavrel::di {
class Container;
}

namespace tavrel::activity::bridge {

/// What the handlers may do to the page that hosts the campaign window: the activity window
/// page implements it; it may be gone by the time a handler asks (see BridgeContext::page).
class BridgePageHost {
public:
    virtual ~BridgePageHost() = default;
    /// Whether the page is still on the main window's stack.
    virtual bool isMounted() const = 0;
    /// Pushes `location` over the page, with `extra` as the navigation's extra value.
    virtual void push(const QString& location, const QVariant& extra = {}) = 0;
    /// Replaces the page's top by `location`, with `extra` as the navigation's extra value.
    virtual void replace(const QString& location, const QVariant& extra = {}) = 0;
    virtual bool canPop() const = 0;
    virtual void pop() = 0;
    virtual void go(const QString& location) = 0;
    /// ui.showLoading / ui.hideLoading of this window, so the page can take the spinner down
    /// when its window closes or navigates.
    virtual void loadingShown(bool shown) = 0;
};

/// What one handler call works with; built afresh for each call by the window page.
struct BridgeContext {
    /// The page's container (outlives every call).
    di::Container* container = nullptr;
    /// Expired once the page is gone; handlers that wait hold nothing stronger.
    std::weak_ptr<BridgePageHost> page;
    BridgeRequest request;
    /// Origin of the document that posted, as the window read it from what was committed.
    std::optional<WebOrigin> documentOrigin;
    /// Origin of the address the window launched (after the service's redirect).
    std::optional<WebOrigin> trustedOrigin;

    /// The parameter `key` when it has the type T (QString, qint64, bool, or json::Json for an
    /// object); nothing when absent or of another type. A number with a fraction is no integer,
    /// a number written as text is text.
    template <class T>
    std::optional<T> param(const QString& key) const;
    /// The parameter `key` when it is a non-empty string (not trimmed); otherwise raises
    /// BridgeBadParams "参数 " + key + " 必填".
    QString requireString(const QString& key) const;
    /// The raw value under `key`, whatever its type; nothing when absent.
    std::optional<json::Json> rawParam(const QString& key) const;
    /// The page while it exists and is mounted.
    std::shared_ptr<BridgePageHost> mountedPage() const;
};

template <>
std::optional<QString> BridgeContext::param<QString>(const QString& key) const;
template <>
std::optional<qint64> BridgeContext::param<qint64>(const QString& key) const;
template <>
std::optional<bool> BridgeContext::param<bool>(const QString& key) const;
template <>
std::optional<json::Json> BridgeContext::param<json::Json>(const QString& key) const;

/// A handler's failure with a chosen answer code.
class BridgeFailure : public std::exception {
public:
    BridgeFailure(int code, QString msg);
    int code() const { return m_code; }
    const QString& msg() const { return m_msg; }
    /// "BridgeFailure(code=" code ", msg=" msg ")".
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    int m_code;
    QString m_msg;
    std::string m_text;
};

/// Bad or missing parameters; always answered with code 1001.
class BridgeBadParams : public std::exception {
public:
    explicit BridgeBadParams(QString msg);
    const QString& msg() const { return m_msg; }
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    QString m_msg;
    std::string m_text;
};

} // namespace tavrel::activity::bridge
