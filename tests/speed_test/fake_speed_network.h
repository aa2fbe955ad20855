#pragma once

// A network for the speed test on the fake clock: names resolve as told, each TCP connect
// takes the round trip the test gives, and transfers move a fixed number of bytes every 50 ms
// (the first 25 ms after they start, so every 200 ms window holds exactly four parts).

#include <map>
#include <memory>

#include "app/feature/speed_test/data/speed_test_network.h"

namespace tavrel::test {

class FakeSpeedNetwork final : public speed_test::SpeedTestNetwork {
public:
    explicit FakeSpeedNetwork(FakeClock& clock) : m_clock(&clock) { }

    /// Names that do not resolve, with the resolver's reason.
    std::map<QString, QString> unresolvable;
    /// The round trip of connect n (from 0); none for a refused connect.
    std::function<std::optional<double>(int)> roundTrip = [](int) { return std::optional<double>(10.0); };
    qint64 downloadPart = 125000; ///< bytes per 50 ms: 20 Mbps
    qint64 uploadPart = 62500; ///< 10 Mbps
    /// When set, the bytes of a download's part n (from 0) instead of downloadPart: bursts.
    std::function<qint64(int)> downloadPartAt;
    /// When set, a transfer fails with it on its first part.
    QString transferError;

    int resolves = 0;
    int connects = 0;
    int transfersStarted = 0;
    int transfersLive = 0;
    std::vector<QUrl> urls;

    QCoro::Task<std::expected<QHostAddress, QString>> resolve(QString host) override
    {
        ++resolves;
        if (auto it = unresolvable.find(host); it != unresolvable.end()) co_return std::unexpected(it->second);
        co_return QHostAddress(QStringLiteral("127.0.0.1"));
    }
    QCoro::Task<std::optional<double>> connectOnce(QHostAddress, quint16, Millis) override
    {
        co_return roundTrip(connects++);
    }
    std::unique_ptr<speed_test::SpeedTransfer> start(speed_test::TransferDirection direction, QUrl url,
                                                     std::function<void(qint64)> onBytes,
                                                     std::function<void(QString)> onError) override
    {
        ++transfersStarted;
        urls.push_back(url);
        const bool down = direction == speed_test::TransferDirection::download;
        std::function<qint64(int)> part = [fixed = down ? downloadPart : uploadPart](int) { return fixed; };
        if (down && downloadPartAt) part = downloadPartAt;
        return std::make_unique<Transfer>(*this, std::move(part), std::move(onBytes), std::move(onError));
    }

private:
    class Transfer final : public speed_test::SpeedTransfer {
    public:
        Transfer(FakeSpeedNetwork& net, std::function<qint64(int)> part, std::function<void(qint64)> onBytes,
                 std::function<void(QString)> onError)
            : m_net(&net), m_part(part), m_onBytes(std::move(onBytes)), m_onError(std::move(onError))
        {
            ++m_net->transfersLive;
            m_timer = m_net->m_clock->schedule(Millis(25), [this] { tick(); });
        }
        ~Transfer() override { --m_net->transfersLive; }

    private:
        void tick()
        {
            if (!m_net->transferError.isEmpty()) {
                m_onError(m_net->transferError);
                return;
            }
            m_onBytes(m_part(m_ticks++));
            m_timer = m_net->m_clock->schedule(Millis(50), [this] { tick(); });
        }
        FakeSpeedNetwork* m_net;
        std::function<qint64(int)> m_part;
        int m_ticks = 0;
        std::function<void(qint64)> m_onBytes;
        std::function<void(QString)> m_onError;
        std::unique_ptr<TimerHandle> m_timer;
    };

    FakeClock* m_clock;
};

} // namespace tavrel::test
