#pragma once

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace tavrel::activity {

/// The query of a campaign route: pairs in their fixed order.
using ActivityQuery = QList<QPair<QString, QString>>;

/// What a campaign page is opened with. Handed along as the `/activity` route's extra value, so
/// pages read its properties; the same facts also travel in the route's query.
class ActivityArgs {
    Q_GADGET
    /// The campaign code, added to the final address ("float_ball", "invite").
    Q_PROPERTY(QString bizCode MEMBER bizCode)
    /// The campaign page's address.
    Q_PROPERTY(QString url MEMBER url)
    /// The title for the page's bar and window; empty when none is set.
    Q_PROPERTY(QString title READ titleText)
    /// Whether a title is set.
    Q_PROPERTY(bool hasTitle READ hasTitle)
    /// The page may only open for a signed-in user.
    Q_PROPERTY(bool needLogin MEMBER needLogin)
    /// The final address carries uid, ts and sign.
    Q_PROPERTY(bool needSignature MEMBER needSignature)
    /// Further query parameters of the final address.
    Q_PROPERTY(QVariantMap extra READ extraMap)
public:
    QString bizCode;
    QString url;
    std::optional<QString> title;
    bool needLogin = false;
    bool needSignature = false;
    /// Pairs in their order; keys are unique.
    ActivityQuery extra;
    /// Set only by the client's launchers for addresses of its own data, never read from a
    /// route's query: only such a page gets the application key, a signature and the bridge's
    /// privileged methods.
    bool trusted = false;
    /// Set when a page of the service asked for this one ("nav.openNative"): the address is the
    /// page's choice, so no redirect of it is followed by the client, and the window trusts
    /// only documents of the address's own origin.
    bool openedByPage = false;

    QString titleText() const { return title.value_or(QString()); }
    bool hasTitle() const { return title.has_value(); }
    QVariantMap extraMap() const;

    /// bizCode, url, title (when set), needLogin, needSignature ("1"/"0"), extra (JSON, when not empty).
    ActivityQuery toQuery() const;
    /// Rebuilds a record from a route query: missing texts are empty, flags are true only for
    /// "1", an `extra` that is no JSON object gives no extra parameters.
    static ActivityArgs fromQuery(const ActivityQuery& query);
    /// The same from the map form a route hands its page.
    static ActivityArgs fromQueryMap(const QVariantMap& query);
    /// What the `/activity` route passed as `args`: a record, or a query map when the location
    /// was opened without one.
    static ActivityArgs fromRouteArgument(const QVariant& argument);
    /// The query as location text: keys and values percent-encoded (unreserved characters kept).
    QString encodedQuery() const;
};

} // namespace tavrel::activity

Q_DECLARE_METATYPE(tavrel::activity::ActivityArgs)
