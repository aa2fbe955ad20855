#pragma once

#include <QHostAddress>
#include <QSslConfiguration>
#include <QUrl>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/time/clock.h"

class QNetworkAccessManager;

namespace tavrel::speed_test {

/// A transfer that runs until its handle is destroyed.
class SpeedTransfer {
public:
    virtual ~SpeedTransfer() = default;
};

/// Which way a transfer moves bytes.
enum class TransferDirection { download, upload };

/// What the speed test and the diagnostics reach the network through; tests hand in a fake.
class SpeedTestNetwork {
public:
    virtual ~SpeedTestNetwork() = default;
    /// The first address of `host`, or the resolver's reason.
    virtual QCoro::Task<std::expected<QHostAddress, QString>> resolve(QString host) = 0;
    /// One TCP connect to `address`:`port`, closed at once: the time the host took to answer
    /// in ms (a connection, or its refusal: either proves it there), or none when nothing
    /// answered within `timeout` or the network said no.
    virtual QCoro::Task<std::optional<double>> connectOnce(QHostAddress address, quint16 port, Millis timeout) = 0;
    /// Starts moving bytes: a download fetches `url` again each time it ends, an upload posts
    /// filler to it again and again. `onBytes` gets each arrival (download) or each part the
    /// connection took (upload); `onError` the reason when a request fails, after which
    /// nothing more moves.
    [[nodiscard]] virtual std::unique_ptr<SpeedTransfer> start(TransferDirection direction, QUrl url,
                                                               std::function<void(qint64)> onBytes,
                                                               std::function<void(QString)> onError) = 0;
};

/// The network through Qt: system resolver, direct TCP connects, HTTP(S) without a proxy,
/// TLS verified against the system's authorities and the build's extra one.
class QtSpeedTestNetwork final : public SpeedTestNetwork {
public:
    explicit QtSpeedTestNetwork(QSslConfiguration tls);
    ~QtSpeedTestNetwork() override;
    QCoro::Task<std::expected<QHostAddress, QString>> resolve(QString host) override;
    QCoro::Task<std::optional<double>> connectOnce(QHostAddress address, quint16 port, Millis timeout) override;
    std::unique_ptr<SpeedTransfer> start(TransferDirection direction, QUrl url, std::function<void(qint64)> onBytes,
                                         std::function<void(QString)> onError) override;

    /// Size of one upload request's body.
    static constexpr qint64 kUploadChunk = qint64(2) << 20;

private:
    QSslConfiguration m_tls;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace tavrel::speed_test
