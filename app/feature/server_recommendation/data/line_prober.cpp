#include "line_prober.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <algorithm>
#include <vector>

#include "base/async/socket_wait.h"

#include "app/core/api/dio_http_client.h"
#include "app/core/node/node_models.h"

namespace tavrel::recommendation {

namespace {

/// One TCP connect to host:port within the limit; the elapsed whole ms (at least 1), or nothing.
QCoro::Task<std::optional<qint64>> connectTime(QString host, quint16 port, Millis limit)
{
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    QElapsedTimer timer;
    timer.start();
    // A name is resolved by the socket itself; the resolution counts, as it would for a user.
    socket.connectToHost(host, port);
    const bool connected = co_await awaitConnected(&socket, limit);
    const qint64 ms = std::max<qint64>(1, timer.elapsed());
    socket.abort();
    if (!connected) co_return std::nullopt;
    co_return ms;
}

std::vector<node::NodeDetail> nodesOf(const api::Json& data)
{
    return node::readRecordList<node::NodeDetail>(data);
}

} // namespace

QCoro::Task<std::optional<qint64>> NodeTcpLineProber::probe(QString lineId)
{
    if (!m_container) co_return std::nullopt;
    const auto client = m_container->read(api::httpClientProvider);
    api::RequestOptions options;
    api::Json body;
    body["line_id"] = lineId.toStdString();
    options.data = body;
    // A line the user's membership does not open is simply unmeasured.
    options.showErrorToast = false;
    const std::function<std::vector<node::NodeDetail>(const api::Json&)> map = nodesOf;
    auto result = co_await client->request<std::vector<node::NodeDetail>>(QStringLiteral("/api/node_list"),
                                                                          api::Method::post, std::move(options), map);
    if (!result || !*result) co_return std::nullopt;
    std::vector<QCoro::Task<std::optional<qint64>>> pending;
    for (const node::NodeDetail& n : **result) {
        if (int(pending.size()) == kNodesPerLine) break;
        if (n.host.isEmpty() || n.connPort < 1 || n.connPort > 65535) continue;
        pending.push_back(connectTime(n.host, quint16(n.connPort), kConnectLimit));
    }
    std::optional<qint64> best;
    for (auto& task : pending) {
        const std::optional<qint64> ms = co_await std::move(task);
        if (ms && (!best || *ms < *best)) best = ms;
    }
    co_return best;
}

const di::Provider<std::shared_ptr<LineProber>> lineProberProvider("lineProberProvider", [](di::Ref& ref) {
    return std::shared_ptr<LineProber>(std::make_shared<NodeTcpLineProber>(ref.container()));
});

} // namespace tavrel::recommendation
