#pragma once

// What the bridge's handler tests share: a page host that records what the handlers asked of
// it, and a dispatcher run with the contexts a campaign window builds.

#include <QStringList>
#include <functional>
#include <memory>

#include "app/core/session/user_info_notifier.h"
#include "app/feature/activity_webview/bridge/bridge_dispatcher.h"
#include "app/feature/activity_webview/bridge/bridge_handlers.h"
#include "tests/support/await.h"

namespace tavrel::test {

/// The signed-in user's record as a test sets it (none: no record loaded).
class FixedUserInfo final : public UserInfoNotifier {
public:
    FixedUserInfo(di::Container& c, std::optional<UserInfo> user) : UserInfoNotifier(c, true), m_user(std::move(user))
    { }

protected:
    QCoro::Task<std::optional<UserInfo>> build() override { co_return std::optional<UserInfo>(m_user); }

private:
    std::optional<UserInfo> m_user;
};

/// The activity window page as the handlers see it: records "push /auth", "pop", "loading on"...
class FakePageHost final : public activity::bridge::BridgePageHost {
public:
    bool isMounted() const override { return mounted; }
    void push(const QString& location, const QVariant& extra) override
    {
        calls << QStringLiteral("push ") + location;
        extras << extra;
    }
    void replace(const QString& location, const QVariant& extra) override
    {
        calls << QStringLiteral("replace ") + location;
        extras << extra;
    }
    bool canPop() const override { return poppable; }
    void pop() override { calls << QStringLiteral("pop"); }
    void go(const QString& location) override { calls << QStringLiteral("go ") + location; }
    void loadingShown(bool shown) override
    {
        calls << (shown ? QStringLiteral("loading on") : QStringLiteral("loading off"));
    }

    bool mounted = true;
    bool poppable = true;
    QStringList calls;
    /// The extra value of each push.
    QVariantList extras;
};

/// The service page's origin in these tests.
inline const QString kTrustedPage = QStringLiteral("https://act.example.com/campaign");

/// One window's dispatcher over the eighteen handlers, with the page's callbacks recorded.
struct BridgeRig {
    explicit BridgeRig(di::Container& container)
        : page(std::make_shared<FakePageHost>()),
          dispatcher(container,
                     activity::bridge::buildActivityBridgeHandlers(
                         [this](QString event, std::optional<json::Json> data) {
                             emitted << event + u' ' + QString::fromStdString(data ? data->dump() : "-");
                         },
                         [this] { ++readies; }, [this](QString title) { titles << title; })),
          container(&container)
    { }

    /// The answer to `method` with `params` from a document at `document`, as JSON text.
    QCoro::Task<activity::bridge::BridgeResponse> call(QString method, json::Json params = json::Json::object(),
                                                       QString document = kTrustedPage)
    {
        std::weak_ptr<FakePageHost> weak = page;
        di::Container* c = container;
        // Named: a temporary in a statement with co_await would be destroyed twice (g++ 12).
        std::function<activity::bridge::BridgeContext(const activity::bridge::BridgeHandler&)> make =
            [c, weak, document](const activity::bridge::BridgeHandler&) {
                activity::bridge::BridgeContext ctx;
                ctx.container = c;
                ctx.page = weak;
                ctx.documentOrigin = activity::bridge::WebOrigin::of(QUrl(document));
                ctx.trustedOrigin = activity::bridge::WebOrigin::of(QUrl(kTrustedPage));
                return ctx;
            };
        activity::bridge::BridgeRequest request{QStringLiteral("c_1_1"), std::move(method), std::move(params)};
        co_return co_await dispatcher.dispatch(make, std::move(request));
    }
    /// The same, awaited, as the JSON text the page receives.
    QString answer(const QString& method, json::Json params = json::Json::object(),
                   const QString& document = kTrustedPage)
    {
        return QString::fromStdString(await(call(method, std::move(params), document)).toJson().dump());
    }

    std::shared_ptr<FakePageHost> page;
    activity::bridge::BridgeDispatcher dispatcher;
    di::Container* container;
    QStringList emitted;
    int readies = 0;
    QStringList titles;
};

} // namespace tavrel::test
