#include "app/feature/activity_webview/bridge/bridge_context.h"

#include <limits>

namespace tavrel::activity::bridge {

namespace {

const json::Json* find(const json::Json& params, const QString& key)
{
    if (!params.is_object()) return nullptr;
    const auto it = params.find(key.toStdString());
    return it == params.end() ? nullptr : &*it;
}

} // namespace

template <>
std::optional<QString> BridgeContext::param<QString>(const QString& key) const
{
    const auto* v = find(request.params, key);
    if (!v || !v->is_string()) return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

template <>
std::optional<qint64> BridgeContext::param<qint64>(const QString& key) const
{
    const auto* v = find(request.params, key);
    if (!v) return std::nullopt;
    if (v->is_number_integer()) {
        if (v->is_number_unsigned() && v->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return v->get<qint64>();
    }
    return std::nullopt;
}

template <>
std::optional<bool> BridgeContext::param<bool>(const QString& key) const
{
    const auto* v = find(request.params, key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

template <>
std::optional<json::Json> BridgeContext::param<json::Json>(const QString& key) const
{
    const auto* v = find(request.params, key);
    if (!v || !v->is_object()) return std::nullopt;
    return *v;
}

std::optional<json::Json> BridgeContext::rawParam(const QString& key) const
{
    const auto* v = find(request.params, key);
    if (!v) return std::nullopt;
    return *v;
}

QString BridgeContext::requireString(const QString& key) const
{
    auto value = param<QString>(key);
    if (!value || value->isEmpty()) throw BridgeBadParams(QStringLiteral("参数 ") + key + QStringLiteral(" 必填"));
    return *value;
}

std::shared_ptr<BridgePageHost> BridgeContext::mountedPage() const
{
    auto host = page.lock();
    if (!host || !host->isMounted()) return nullptr;
    return host;
}

BridgeFailure::BridgeFailure(int code, QString msg)
    : m_code(code), m_msg(std::move(msg)),
      m_text(QStringLiteral("BridgeFailure(code=%1, msg=%2)").arg(code).arg(m_msg).toStdString())
{ }

BridgeBadParams::BridgeBadParams(QString msg) : m_msg(std::move(msg)), m_text(m_msg.toStdString())
{ }

} // namespace tavrel::activity::bridge
