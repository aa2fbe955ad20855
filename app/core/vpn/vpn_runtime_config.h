#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/json/json_reader.h"
#include "app/core/api/http_transport.h"
#include "app/core/vpn/desktop/windows_dns_settings.h"
#include "app/core/vpn/vpn_persistence_service.h"
#include "app/core/node/node_models.h"
#include "engine/options/singbox_config_option.h"

namespace tavrel::vpn {

/// The ports the document and the options share; the mixed proxy's is the API client's
/// local proxy port, `api::kLocalProxyPort`.
inline constexpr int kRuntimeTproxyPort = 13335;
inline constexpr int kRuntimeLocalDnsPort = 17450;
/// The file name (without ".json") of the run-time configuration in `configs`.
inline constexpr auto kRuntimeConfigName = "tavrel_runtime";
/// The public DNS-over-HTTPS resolver reached directly, and its fixed addresses.
inline constexpr auto kTrickDnsHost = "cloudflare-dns.com";
/// The connectivity-check host resolved through the proxy.
inline constexpr auto kConnectivityCheckHost = "cp.cloudflare.com";

/// A node that cannot become an outbound, or a file that cannot be written; the text is the user's.
class RuntimeConfigError : public std::runtime_error {
public:
    explicit RuntimeConfigError(const QString& message) : std::runtime_error(message.toStdString()) { }
    QString message() const { return QString::fromStdString(what()); }
};

/// A usable node and the local copy of its endpoint.
struct NodePair {
    node::ConnectionConfig config;
    node::NodeDetail node;
};

/// The nodes a connection can use (an id and a host), each with the local copy of its endpoint.
std::vector<NodePair> usableNodePairs(const std::vector<node::NodeDetail>& nodes);

/// The whole run-time document as the file's bytes (compact JSON), written in one pass over
/// the nodes; the first node that cannot become an outbound raises RuntimeConfigError.
QByteArray runtimeDocumentText(const std::vector<NodePair>& pairs, const QString& prefix, const WindowsDnsSettings& dns,
                               const QString& controlApiSecret);

/// The same document read back as JSON (for whoever inspects it rather than writes it).
json::Json buildRuntimeDocument(const std::vector<NodePair>& pairs, const QString& prefix,
                                const WindowsDnsSettings& dns, const QString& controlApiSecret);

/// Writes the document atomically, readable by the owner only (it holds node credentials
/// and the control secret); creates the folder. Raises RuntimeConfigError.
void writeRuntimeConfigFile(const QString& path, const QByteArray& bytes);

/// The stored options as the engine gets them for a TUN-service connection.
engine::SingboxConfigOption runtimeOptionsCopy(engine::SingboxConfigOption stored, const WindowsDnsSettings& dns);

/// Writes the connection's engine options one after another, then logs the route policy.
QCoro::Task<> configureRuntimeOptions(di::Container& container, WindowsDnsSettings dns, OutboundMode mode,
                                      QStringList bypassHosts, QString apiHost);

} // namespace tavrel::vpn
