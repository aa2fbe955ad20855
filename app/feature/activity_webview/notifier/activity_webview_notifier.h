#pragma once

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>
#include <map>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include "base/di/container.h"
#include "base/di/notifier.h"
#include "app/feature/activity_webview/model/activity_args.h"

namespace tavrel::activity {

/// Why a campaign page cannot be opened, matched exhaustively.
struct ActivityFailure {
    /// A signed address is needed but the API base address is not known.
    struct Network {
        bool operator==(const Network&) const = default;
    };
    /// The page needs a signed-in user, or a signed address needs a user id.
    struct LoginRequired {
        bool operator==(const LoginRequired&) const = default;
    };
    /// The campaign address is empty.
    struct UrlInvalid {
        bool operator==(const UrlInvalid&) const = default;
    };
    /// Building the address failed, or the window failed; `message` is shown below the title.
    struct Unexpected {
        QString message;
        bool operator==(const Unexpected&) const = default;
    };
    using Variant = std::variant<Network, LoginRequired, UrlInvalid, Unexpected>;
    Variant value;
    bool operator==(const ActivityFailure&) const = default;

    /// The error view's title: "网络异常，请稍后再试", "请先登录", "活动地址无效" or "加载失败".
    QString title() const;
    /// The text below the title: the message of Unexpected, empty otherwise.
    QString detail() const;
};

/// Created, not prepared yet.
struct ActivityInitial {
    bool operator==(const ActivityInitial&) const = default;
};
/// Preparation runs.
struct ActivityLoading {
    bool operator==(const ActivityLoading&) const = default;
};
/// The page can be opened at `url`, the final address.
struct ActivityReady {
    QString url;
    bool operator==(const ActivityReady&) const = default;
};
/// The page cannot be opened.
struct ActivityError {
    ActivityFailure failure;
    bool operator==(const ActivityError&) const = default;
};
using ActivityState = std::variant<ActivityInitial, ActivityLoading, ActivityReady, ActivityError>;

/// Checks a campaign page's arguments against the sign-in state and builds the address the
/// window loads. Reacts to nothing by itself: a sign-in changes nothing until prepare() runs.
class ActivityWebViewNotifier final : public di::Notifier<ActivityState> {
public:
    ActivityWebViewNotifier(di::Container& container, ActivityArgs args);

    /// Passes through ActivityLoading to ActivityReady or ActivityError; never fails. A page
    /// that needs the user waits there for the signed-in user's record while it loads; a
    /// later prepare() supersedes one still waiting.
    void prepare();
    /// The final address for user id `uid`: the campaign address with `extra`, `app_key` when
    /// missing, uid/ts/sign when signed (both only for a trusted record), and `bizCode`. Raises std::invalid_argument with the
    /// parser's text when the campaign address cannot be parsed.
    QString buildFinalUrl(const QString& uid) const;

    const ActivityArgs& args() const { return m_args; }

private:
    QCoro::Task<> decide(QPointer<ActivityWebViewNotifier> self, quint64 generation);

    QPointer<di::Container> m_container;
    ActivityArgs m_args;
    quint64 m_generation = 0;
};

/// One notifier per page: keyed by the identity of the page's own argument record (two records
/// with equal fields are different keys), released when no page watches it any more.
class ActivityWebViewFamily {
public:
    using Provider = di::NotifierProvider<ActivityWebViewNotifier>;
    /// The provider of the page holding `args`.
    const Provider& operator()(const std::shared_ptr<const ActivityArgs>& args) const;

private:
    struct Member {
        std::weak_ptr<const ActivityArgs> args;
        std::unique_ptr<Provider> provider;
    };
    mutable std::mutex m_lock;
    mutable std::map<const ActivityArgs*, Member> m_members;
    // A container may still hold the value of a page that is gone until it collects it, and
    // it knows the value by its provider's address: recipes are never freed, only retired.
    mutable std::vector<std::unique_ptr<Provider>> m_retired;
};

extern const ActivityWebViewFamily activityWebViewProvider;

} // namespace tavrel::activity
