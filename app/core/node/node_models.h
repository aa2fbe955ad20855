#pragma once

// The service's regions, lines, nodes and per-connection data. The node feature fetches them;
// the VPN connection works on them, so they live below both.

#include <QString>
#include <QtGlobal>
#include <vector>

#include "base/json/json_reader.h"

namespace tavrel::node {

/// One line of a region.
struct Line {
    QString lineId;
    QString isoCode;
    qint64 group = 0;
    QString name;
    bool operator==(const Line&) const = default;
    static Line fromJson(const json::Reader& r);
    json::Json toJson() const;
    QString toString() const;
};

/// A region of the service with its lines in the service's order.
struct Region {
    qint64 id = 0;
    QString isoCode;
    QString countryName;
    QString icon;
    qint64 sort = 0;
    qint64 autoChoose = 0;
    QString createdAt;
    QString updatedAt;
    std::vector<Line> lines;
    bool operator==(const Region&) const = default;
    static Region fromJson(const json::Reader& r);
    json::Json toJson() const;
    QString toString() const;
};

/// One node of a line; `wgKey` is a credential and never leaves memory.
struct NodeDetail {
    qint64 id = 0;
    QString host;
    QString cipher;
    qint64 isCn = 0;
    qint64 connPort = 0;
    QString wgKey;
    QString isoCode;
    qint64 remNum = 0;
    QString sni;
    QString nodeTypeClient;
    bool operator==(const NodeDetail&) const = default;
    static NodeDetail fromJson(const json::Reader& r);
    json::Json toJson() const;
    /// The text form, with the credential masked.
    QString toString() const;
};

/// Per-connection data: the service's connection id, or a local copy of a node's endpoint.
struct ConnectionConfig {
    QString cipher;
    QString wgKey;
    QString host;
    qint64 connPort = 0;
    qint64 connectId = 0;
    bool operator==(const ConnectionConfig&) const = default;
    static ConnectionConfig fromJson(const json::Reader& r);
    json::Json toJson() const;
    /// The text form, with the credential masked.
    QString toString() const;
};

/// A number member truncated toward zero; missing or null gives 0, any other kind fails.
qint64 readTruncatedInteger(const json::Reader& r, std::string_view key);
/// The elements of a JSON array read as records (each must be an object); anything else is empty.
template <class T>
std::vector<T> readRecordList(const json::Json& data)
{
    std::vector<T> out;
    if (!data.is_array()) return out;
    out.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i)
        out.push_back(T::fromJson(json::Reader(data[i], "[" + std::to_string(i) + "]")));
    return out;
}

} // namespace tavrel::node
