#include "activity_args.h"

#include <QUrl>

#include "base/json/json_reader.h"

namespace tavrel::activity {

namespace {

QString flag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

QString jsonText(const json::Json& v)
{
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

ActivityQuery parseExtra(const QString& text)
{
    ActivityQuery out;
    if (text.isEmpty()) return out;
    const auto parsed = json::tryParseText(text.toStdString());
    if (!parsed || !parsed->is_object()) return out;
    for (const auto& [key, value] : parsed->items()) out.append({QString::fromStdString(key), jsonText(value)});
    return out;
}

std::optional<QString> valueOf(const ActivityQuery& query, const QString& key)
{
    for (const auto& [k, v] : query)
        if (k == key) return v;
    return std::nullopt;
}

} // namespace

QVariantMap ActivityArgs::extraMap() const
{
    QVariantMap out;
    for (const auto& [k, v] : extra) out.insert(k, v);
    return out;
}

ActivityQuery ActivityArgs::toQuery() const
{
    ActivityQuery q{{QStringLiteral("bizCode"), bizCode}, {QStringLiteral("url"), url}};
    if (title) q.append({QStringLiteral("title"), *title});
    q.append({QStringLiteral("needLogin"), flag(needLogin)});
    q.append({QStringLiteral("needSignature"), flag(needSignature)});
    if (!extra.isEmpty()) {
        json::Json j = json::Json::object();
        for (const auto& [k, v] : extra) j[json::utf8(k)] = json::utf8(v);
        q.append({QStringLiteral("extra"), QString::fromStdString(j.dump())});
    }
    return q;
}

ActivityArgs ActivityArgs::fromQuery(const ActivityQuery& query)
{
    ActivityArgs a;
    a.extra = parseExtra(valueOf(query, QStringLiteral("extra")).value_or(QString()));
    a.bizCode = valueOf(query, QStringLiteral("bizCode")).value_or(QString());
    a.url = valueOf(query, QStringLiteral("url")).value_or(QString());
    a.title = valueOf(query, QStringLiteral("title"));
    a.needLogin = valueOf(query, QStringLiteral("needLogin")) == QStringLiteral("1");
    a.needSignature = valueOf(query, QStringLiteral("needSignature")) == QStringLiteral("1");
    return a;
}

ActivityArgs ActivityArgs::fromQueryMap(const QVariantMap& query)
{
    ActivityQuery pairs;
    for (auto it = query.cbegin(); it != query.cend(); ++it) pairs.append({it.key(), it.value().toString()});
    return fromQuery(pairs);
}

ActivityArgs ActivityArgs::fromRouteArgument(const QVariant& argument)
{
    if (argument.canConvert<ActivityArgs>() && argument.metaType() == QMetaType::fromType<ActivityArgs>())
        return argument.value<ActivityArgs>();
    return fromQueryMap(argument.toMap());
}

QString ActivityArgs::encodedQuery() const
{
    QStringList parts;
    for (const auto& [k, v] : toQuery())
        parts << QString::fromLatin1(QUrl::toPercentEncoding(k)) + u'='
                + QString::fromLatin1(QUrl::toPercentEncoding(v));
    return parts.join(u'&');
}

} // namespace tavrel::activity
