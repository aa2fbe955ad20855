#include "speed_test_models.h"

#include <array>
#include <cmath>

namespace tavrel::speed_test {

namespace {

struct TypeRow {
    SpeedTestType type;
    const char* name;
    const char* label;
    const char* server;
    const char* icon;
};

const std::array<TypeRow, 5> kTypes{{
    {SpeedTestType::comprehensive, "comprehensive", "综合测速", "综合测速服务器", "speed"},
    {SpeedTestType::website, "website", "网站测速", "网站测速服务器", "globe"},
    {SpeedTestType::video, "video", "视频测速", "视频测速服务器", "play"},
    {SpeedTestType::download, "download", "文件下载", "下载测速服务器", "download"},
    {SpeedTestType::gaming, "gaming", "游戏测速", "游戏测速服务器", "game"},
}};

const TypeRow& row(SpeedTestType type)
{
    return kTypes[std::size_t(type)];
}

json::Json optionalText(const std::optional<QString>& text)
{
    return text ? json::Json(json::utf8(*text)) : json::Json(nullptr);
}

} // namespace

const std::vector<SpeedTestType>& allSpeedTestTypes()
{
    static const std::vector<SpeedTestType> all{SpeedTestType::comprehensive, SpeedTestType::website,
                                                SpeedTestType::video, SpeedTestType::download, SpeedTestType::gaming};
    return all;
}

QString jsonName(SpeedTestType type)
{
    return QString::fromUtf8(row(type).name);
}

std::optional<SpeedTestType> speedTestTypeFromName(const QString& name)
{
    for (const TypeRow& r : kTypes)
        if (name == QLatin1String(r.name)) return r.type;
    return std::nullopt;
}

QString label(SpeedTestType type)
{
    return QString::fromUtf8(row(type).label);
}

QString serverName(SpeedTestType type)
{
    return QString::fromUtf8(row(type).server);
}

QString iconName(SpeedTestType type)
{
    return QString::fromUtf8(row(type).icon);
}

QString recordTimeText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QDateTime recordTimeFromText(const QString& text)
{
    // A zone designator would make the time mean another moment than the one written: the
    // records are local times only.
    if (text.endsWith(u'Z') || text.size() < 19 || text.indexOf(u'+', 10) >= 0 || text.lastIndexOf(u'-') > 10)
        return {};
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) return {};
    time.setTimeSpec(Qt::LocalTime);
    return time;
}

json::Json SpeedDataPoint::toJson() const
{
    return json::Json{{"timestamp", json::utf8(recordTimeText(timestamp))},
                      {"downloadSpeed", downloadSpeed},
                      {"uploadSpeed", uploadSpeed},
                      {"ping", ping ? json::Json(*ping) : json::Json(nullptr)}};
}

json::Json SpeedTestResult::toJson() const
{
    return json::Json{{"id", json::utf8(id)},
                      {"timestamp", json::utf8(recordTimeText(timestamp))},
                      {"type", json::utf8(jsonName(type))},
                      {"downloadSpeed", downloadSpeed},
                      {"uploadSpeed", uploadSpeed},
                      {"ping", ping},
                      {"jitter", jitter},
                      {"packetLoss", packetLoss},
                      {"serverName", json::utf8(serverName)},
                      {"serverLocation", json::utf8(serverLocation)},
                      {"testUrl", optionalText(testUrl)},
                      {"duration", duration},
                      {"additionalData", additionalData ? *additionalData : json::Json(nullptr)}};
}

SpeedTestResult SpeedTestResult::fromJson(const json::Reader& r)
{
    SpeedTestResult out;
    out.id = r.get<QString>("id");
    const QString time = r.get<QString>("timestamp");
    out.timestamp = recordTimeFromText(time);
    if (!out.timestamp.isValid()) throw json::JsonError(r.path() + ".timestamp: not a local ISO-8601 time");
    const QString type = r.get<QString>("type");
    const auto parsedType = speedTestTypeFromName(type);
    if (!parsedType) throw json::JsonError(r.path() + ".type: unknown test type");
    out.type = *parsedType;
    out.downloadSpeed = r.get<double>("downloadSpeed");
    out.uploadSpeed = r.get<double>("uploadSpeed");
    out.ping = r.get<int>("ping");
    out.jitter = r.get<double>("jitter");
    out.packetLoss = r.get<double>("packetLoss");
    out.serverName = r.get<QString>("serverName");
    out.serverLocation = r.get<QString>("serverLocation");
    out.testUrl = r.optional<QString>("testUrl");
    out.duration = r.get<int>("duration");
    out.additionalData = r.optional<json::Json>("additionalData");
    for (const double v : {out.downloadSpeed, out.uploadSpeed, out.jitter, out.packetLoss})
        if (!std::isfinite(v) || v < 0) throw json::JsonError(r.path() + ": a figure out of range");
    if (out.ping < 0 || out.duration < 0) throw json::JsonError(r.path() + ": a figure out of range");
    return out;
}

QString encodeSpeedTestRecords(const std::vector<SpeedTestResult>& records)
{
    json::Json list = json::Json::array();
    for (const SpeedTestResult& r : records) list.push_back(r.toJson());
    return QString::fromStdString(list.dump());
}

std::expected<std::vector<SpeedTestResult>, QString> decodeSpeedTestRecords(std::string_view text)
{
    try {
        const json::Json value = json::parseText(text);
        if (!value.is_array()) return std::unexpected(QStringLiteral("records: expected a list"));
        std::vector<SpeedTestResult> out;
        out.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i)
            out.push_back(SpeedTestResult::fromJson(json::Reader(value[i], "records[" + std::to_string(i) + "]")));
        return out;
    } catch (const std::exception& e) {
        return std::unexpected(QString::fromStdString(e.what()));
    }
}

std::vector<SpeedTestResult> withNewRecord(std::vector<SpeedTestResult> records, SpeedTestResult result)
{
    records.insert(records.begin(), std::move(result));
    if (records.size() > kMaxSpeedTestRecords) records.resize(kMaxSpeedTestRecords);
    return records;
}

} // namespace tavrel::speed_test
