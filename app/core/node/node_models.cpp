#include "node_models.h"

#include <cmath>

namespace tavrel::node {

namespace {

QString masked(const QString& secret)
{
    return secret.isEmpty() ? QString() : QStringLiteral("***");
}

} // namespace

qint64 readTruncatedInteger(const json::Reader& r, std::string_view key)
{
    const auto value = r.optional<json::Json>(key);
    if (!value) return 0;
    if (value->is_number_integer()) return value->get<qint64>();
    if (value->is_number_float()) {
        const double d = value->get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            throw json::JsonError(r.path() + "." + std::string(key) + ": number out of range");
        return qint64(std::trunc(d));
    }
    throw json::JsonError(r.path() + "." + std::string(key) + ": expected number, got " + value->type_name());
}

Line Line::fromJson(const json::Reader& r)
{
    return Line{r.get<QString>("line_id"), r.get<QString>("iso_code"), readTruncatedInteger(r, "group"),
                r.get<QString>("name")};
}

json::Json Line::toJson() const
{
    json::Json j;
    j["line_id"] = lineId.toStdString();
    j["iso_code"] = isoCode.toStdString();
    j["group"] = group;
    j["name"] = name.toStdString();
    return j;
}

QString Line::toString() const
{
    // One pass over the pattern: a "%1" inside the service's texts stays as it is.
    return QStringLiteral("Line(lineId: %1, isoCode: %2, group: %3, name: %4)")
        .arg(lineId, isoCode, QString::number(group), name);
}

Region Region::fromJson(const json::Reader& r)
{
    Region region;
    region.id = readTruncatedInteger(r, "id");
    region.isoCode = r.get<QString>("iso_code");
    region.countryName = r.get<QString>("country_name");
    region.icon = r.get<QString>("icon");
    region.sort = readTruncatedInteger(r, "sort");
    region.autoChoose = readTruncatedInteger(r, "auto_choose");
    region.createdAt = r.get<QString>("created_at");
    region.updatedAt = r.get<QString>("updated_at");
    if (const auto lines = r.optional<json::Json>("lines")) {
        if (!lines->is_array()) throw json::JsonError(r.path() + ".lines: expected array, got " + lines->type_name());
        for (size_t i = 0; i < lines->size(); ++i)
            region.lines.push_back(
                Line::fromJson(json::Reader((*lines)[i], r.path() + ".lines[" + std::to_string(i) + "]")));
    }
    return region;
}

json::Json Region::toJson() const
{
    json::Json j;
    j["id"] = id;
    j["iso_code"] = isoCode.toStdString();
    j["country_name"] = countryName.toStdString();
    j["icon"] = icon.toStdString();
    j["sort"] = sort;
    j["auto_choose"] = autoChoose;
    j["created_at"] = createdAt.toStdString();
    j["updated_at"] = updatedAt.toStdString();
    j["lines"] = json::Json::array();
    for (const Line& line : lines) j["lines"].push_back(line.toJson());
    return j;
}

QString Region::toString() const
{
    QStringList lineTexts;
    for (const Line& line : lines) lineTexts << line.toString();
    return QStringLiteral(
               "Region(id: %1, isoCode: %2, countryName: %3, icon: %4, sort: %5, autoChoose: %6, createdAt: %7, "
               "updatedAt: %8, lines: [%9])")
        .arg(QString::number(id), isoCode, countryName, icon, QString::number(sort), QString::number(autoChoose),
             createdAt, updatedAt, lineTexts.join(QStringLiteral(", ")));
}

NodeDetail NodeDetail::fromJson(const json::Reader& r)
{
    NodeDetail n;
    n.id = readTruncatedInteger(r, "id");
    n.host = r.get<QString>("host");
    n.cipher = r.get<QString>("cipher");
    n.isCn = readTruncatedInteger(r, "is_cn");
    n.connPort = readTruncatedInteger(r, "conn_port");
    n.wgKey = r.get<QString>("wg_key");
    n.isoCode = r.get<QString>("iso_code");
    n.remNum = readTruncatedInteger(r, "rem_num");
    n.sni = r.get<QString>("sni");
    n.nodeTypeClient = r.get<QString>("node_type_client");
    return n;
}

json::Json NodeDetail::toJson() const
{
    json::Json j;
    j["id"] = id;
    j["host"] = host.toStdString();
    j["cipher"] = cipher.toStdString();
    j["is_cn"] = isCn;
    j["conn_port"] = connPort;
    j["wg_key"] = wgKey.toStdString();
    j["iso_code"] = isoCode.toStdString();
    j["rem_num"] = remNum;
    j["sni"] = sni.toStdString();
    j["node_type_client"] = nodeTypeClient.toStdString();
    return j;
}

QString NodeDetail::toString() const
{
    // Ten fields are more than one pass of arg() takes, and a second pass would read a "%1"
    // inside the service's texts as its own: the text is joined instead.
    return QStringLiteral("NodeDetail(id: ") + QString::number(id) + QStringLiteral(", host: ") + host
        + QStringLiteral(", cipher: ") + cipher + QStringLiteral(", isCn: ") + QString::number(isCn)
        + QStringLiteral(", connPort: ") + QString::number(connPort) + QStringLiteral(", wgKey: ") + masked(wgKey)
        + QStringLiteral(", isoCode: ") + isoCode + QStringLiteral(", remNum: ") + QString::number(remNum)
        + QStringLiteral(", sni: ") + sni + QStringLiteral(", nodeTypeClient: ") + nodeTypeClient + u')';
}

ConnectionConfig ConnectionConfig::fromJson(const json::Reader& r)
{
    return ConnectionConfig{r.get<QString>("cipher"), r.get<QString>("wg_key"), r.get<QString>("host"),
                            readTruncatedInteger(r, "conn_port"), readTruncatedInteger(r, "connect_id")};
}

json::Json ConnectionConfig::toJson() const
{
    json::Json j;
    j["cipher"] = cipher.toStdString();
    j["wg_key"] = wgKey.toStdString();
    j["host"] = host.toStdString();
    j["conn_port"] = connPort;
    j["connect_id"] = connectId;
    return j;
}

QString ConnectionConfig::toString() const
{
    return QStringLiteral("ConnectionConfig(cipher: %1, wgKey: %2, host: %3, connPort: %4, connectId: %5)")
        .arg(cipher, masked(wgKey), host, QString::number(connPort), QString::number(connectId));
}

} // namespace tavrel::node
