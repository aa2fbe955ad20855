#include "whois_records.h"

#include <QDateTime>

#include "app/feature/network_tools/data/tool_records.h"

namespace tavrel::tools {

namespace {

json::Json orNull(const std::optional<QString>& v)
{
    return v ? json::Json(v->toStdString()) : json::Json(nullptr);
}

json::Json orNull(const std::optional<double>& v)
{
    return v ? json::Json(*v) : json::Json(nullptr);
}

json::Json parsedObject(std::string_view text)
{
    json::Json value = json::parseText(text);
    if (!value.is_object())
        throw json::JsonError(std::string("the answer is not a JSON object, got ") + value.type_name());
    return value;
}

/// The text form of any JSON value as the answer wrote it (text without its quotes).
QString textForm(const json::Json& v)
{
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump(-1, ' ', false, json::Json::error_handler_t::replace));
}

/// The local date and time `secs` after the epoch, in the tools' ISO form with a year of four
/// digits, or signed with six beyond them.
QString localDateText(qint64 secs)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime);
    const QDateTime at = local.isValid() ? local : QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
    if (!at.isValid()) throw json::JsonError("date out of range");
    const int year = at.date().year();
    QString yearText;
    if (year >= -9999 && year <= 9999)
        yearText = (year < 0 ? QStringLiteral("-") : QString())
            + QStringLiteral("%1").arg(std::abs(year), 4, 10, QLatin1Char('0'));
    else
        yearText = (year < 0 ? QStringLiteral("-") : QStringLiteral("+"))
            + QStringLiteral("%1").arg(std::abs(year), 6, 10, QLatin1Char('0'));
    return yearText + at.toString(QStringLiteral("-MM-ddTHH:mm:ss.zzz"));
}

} // namespace

std::optional<QString> formatWhoisDate(const json::Json& value)
{
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer() || value.is_number_unsigned()) {
        constexpr qint64 kLimit = qint64(100'000'000) * 86'400;
        const bool unsignedBig = value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(kLimit);
        const qint64 secs = unsignedBig ? kLimit + 1 : value.get<qint64>();
        if (secs > kLimit || secs < -kLimit) throw json::JsonError("date out of range: " + value.dump());
        return localDateText(secs);
    }
    return textForm(value);
}

IpInfo IpInfo::fromJson(const json::Reader& r)
{
    IpInfo out;
    out.ip = readRequiredText(r, "ip");
    out.country = r.optional<QString>("country");
    out.countryCode = r.optional<QString>("countryCode");
    out.region = r.optional<QString>("region");
    out.city = r.optional<QString>("city");
    out.isp = r.optional<QString>("isp");
    out.org = r.optional<QString>("org");
    out.asn = r.optional<QString>("asn");
    out.latitude = r.optional<double>("latitude");
    out.longitude = r.optional<double>("longitude");
    out.timezone = r.optional<QString>("timezone");
    if (!r.has("queryTime")) throw json::JsonError(r.path() + ".queryTime: missing");
    out.queryTime = readTruncatedInt(r, "queryTime");
    out.timestamp = readToolTime(r, "timestamp");
    out.error = r.optional<QString>("error");
    return out;
}

json::Json IpInfo::toJson() const
{
    json::Json j = json::Json::object();
    j["ip"] = ip.toStdString();
    j["country"] = orNull(country);
    j["countryCode"] = orNull(countryCode);
    j["region"] = orNull(region);
    j["city"] = orNull(city);
    j["isp"] = orNull(isp);
    j["org"] = orNull(org);
    j["asn"] = orNull(asn);
    j["latitude"] = orNull(latitude);
    j["longitude"] = orNull(longitude);
    j["timezone"] = orNull(timezone);
    j["queryTime"] = queryTime;
    j["timestamp"] = toolTimeText(timestamp).toStdString();
    j["error"] = orNull(error);
    return j;
}

WhoisResult WhoisResult::fromJson(const json::Reader& r)
{
    WhoisResult out;
    out.domain = readRequiredText(r, "domain");
    out.registrar = r.optional<QString>("registrar");
    out.registrant = r.optional<QString>("registrant");
    out.creationDate = r.optional<QString>("creationDate");
    out.expirationDate = r.optional<QString>("expirationDate");
    out.updatedDate = r.optional<QString>("updatedDate");
    out.status = r.optional<QString>("status");
    if (const auto servers = r.optional<QStringList>("nameServers"))
        out.nameServers = std::vector<QString>(servers->begin(), servers->end());
    out.rawData = r.optional<QString>("rawData");
    if (!r.has("queryTime")) throw json::JsonError(r.path() + ".queryTime: missing");
    out.queryTime = readTruncatedInt(r, "queryTime");
    out.timestamp = readToolTime(r, "timestamp");
    out.error = r.optional<QString>("error");
    return out;
}

json::Json WhoisResult::toJson() const
{
    json::Json j = json::Json::object();
    j["domain"] = domain.toStdString();
    j["registrar"] = orNull(registrar);
    j["registrant"] = orNull(registrant);
    j["creationDate"] = orNull(creationDate);
    j["expirationDate"] = orNull(expirationDate);
    j["updatedDate"] = orNull(updatedDate);
    j["status"] = orNull(status);
    if (nameServers) {
        json::Json list = json::Json::array();
        for (const QString& s : *nameServers) list.push_back(s.toStdString());
        j["nameServers"] = std::move(list);
    } else {
        j["nameServers"] = nullptr;
    }
    j["rawData"] = orNull(rawData);
    j["queryTime"] = queryTime;
    j["timestamp"] = toolTimeText(timestamp).toStdString();
    j["error"] = orNull(error);
    return j;
}

std::expected<IpInfo, QString> readIpLookupAnswer(std::string_view text)
{
    try {
        const json::Json value = parsedObject(text);
        const json::Reader r(value, "answer");
        const auto status = value.find("status");
        if (status == value.end() || !status->is_string() || status->get<std::string>() != "success") {
            // A "status" of another kind is as much a failed lookup as "fail". The service
            // says why in "message"; a message of another kind says nothing.
            QString failed = QString::fromLatin1(kIpLookupFailed);
            const auto message = value.find("message");
            if (message != value.end() && message->is_string())
                if (const auto reason = serviceReasonOf(message->dump())) failed += QStringLiteral(": ") + *reason;
            return std::unexpected(failed);
        }
        IpInfo out;
        out.country = r.optional<QString>("country");
        out.countryCode = r.optional<QString>("countryCode");
        out.region = r.optional<QString>("region");
        out.city = r.optional<QString>("city");
        out.isp = r.optional<QString>("isp");
        out.org = r.optional<QString>("org");
        out.asn = r.optional<QString>("as");
        out.latitude = r.optional<double>("lat");
        out.longitude = r.optional<double>("lon");
        out.timezone = r.optional<QString>("timezone");
        return out;
    } catch (const std::exception& e) {
        return std::unexpected(QString::fromUtf8(e.what()));
    }
}

std::optional<QString> serviceReasonOf(std::string_view body)
{
    QString reason;
    try {
        const json::Json value = json::parseText(body);
        if (value.is_string()) {
            reason = QString::fromStdString(value.get<std::string>());
        } else if (value.is_object()) {
            for (const char* key : {"error", "message"})
                if (const auto it = value.find(key); it != value.end() && it->is_string()) {
                    reason = QString::fromStdString(it->get<std::string>());
                    break;
                }
        }
    } catch (const std::exception&) {
        // Not JSON: plain text says it as it is, a page of markup says nothing readable.
        reason = QString::fromUtf8(body.data(), qsizetype(std::min<std::size_t>(body.size(), 4096)));
        if (reason.contains(QLatin1Char('<')) || reason.contains(QChar::ReplacementCharacter)) reason.clear();
    }
    QString line;
    for (const QChar c : reason) line += c.isPrint() ? c : QChar(u' ');
    line = line.simplified();
    if (line.isEmpty()) return std::nullopt;
    return line.size() <= kServiceReasonChars ? line : line.left(kServiceReasonChars) + QStringLiteral("…");
}

std::expected<WhoisResult, QString> readWhoisAnswer(std::string_view text)
{
    try {
        const json::Json value = parsedObject(text);
        const json::Reader r(value, "answer");
        WhoisResult out;
        out.registrar = r.optional<QString>("registrar");
        out.registrant = r.optional<QString>("registrant_name");
        const std::optional<QString> registrant = r.optional<QString>("registrant");
        if (!out.registrant) out.registrant = registrant;
        const auto date = [&](const char* key) -> std::optional<QString> {
            const auto it = value.find(key);
            return it == value.end() ? std::nullopt : formatWhoisDate(*it);
        };
        out.creationDate = date("creation_date");
        out.expirationDate = date("expiration_date");
        out.updatedDate = date("updated_date");
        if (const auto it = value.find("status"); it != value.end() && !it->is_null()) {
            if (it->is_array()) {
                QStringList parts;
                for (const json::Json& item : *it) parts << textForm(item);
                out.status = parts.join(QStringLiteral(", "));
            } else {
                out.status = textForm(*it);
            }
        }
        if (const auto it = value.find("name_servers"); it != value.end() && it->is_array()) {
            std::vector<QString> servers;
            for (std::size_t i = 0; i < it->size(); ++i) {
                if (!(*it)[i].is_string())
                    throw json::JsonError("answer.name_servers[" + std::to_string(i) + "]: expected string, got "
                                          + (*it)[i].type_name());
                servers.push_back(QString::fromStdString((*it)[i].get<std::string>()));
            }
            out.nameServers = std::move(servers);
        }
        out.rawData = capText(QString::fromUtf8(text.data(), qsizetype(text.size())), kWhoisRawDataChars);
        return out;
    } catch (const std::exception& e) {
        return std::unexpected(QString::fromUtf8(e.what()));
    }
}

} // namespace tavrel::tools
