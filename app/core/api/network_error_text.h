#pragma once

// The Chinese texts of network failures, one table for every screen that shows one (the
// network tools, the speed test): a failure the table knows reads the same wherever it
// happened; the platform's own (English) text only follows "网络错误: " for a kind without one.

#include <QAbstractSocket>
#include <QHostInfo>
#include <QNetworkReply>
#include <QString>

namespace tavrel::api {

/// The text of a failed transfer of the network layer.
QString networkErrorText(QNetworkReply::NetworkError error, const QString& platformText);
/// The text of a socket's failure (the same words as the transfer's of the same kind).
QString socketErrorText(QAbstractSocket::SocketError error, const QString& platformText);
/// The text of a failed name lookup.
QString hostLookupErrorText(QHostInfo::HostInfoError error, const QString& platformText);

} // namespace tavrel::api
