#pragma once

#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::recommendation {

/// Measures how far a line of the service is: the TCP connect time to its nodes.
class LineProber {
public:
    virtual ~LineProber() = default;
    /// The best connect time in ms over the line's first nodes; nothing when the nodes could
    /// not be had or none of them answered in time.
    virtual QCoro::Task<std::optional<qint64>> probe(QString lineId) = 0;
};

/// Asks the service for a line's nodes (quietly: a refusal is no message to the user) and
/// connects to up to `kNodesPerLine` of them side by side.
class NodeTcpLineProber final : public LineProber {
public:
    static constexpr int kNodesPerLine = 3;
    static constexpr Millis kConnectLimit{2500};

    explicit NodeTcpLineProber(di::Container& container) : m_container(&container) { }
    QCoro::Task<std::optional<qint64>> probe(QString lineId) override;

private:
    QPointer<di::Container> m_container;
};

/// The prober of the recommendation; tests give their own.
extern const di::Provider<std::shared_ptr<LineProber>> lineProberProvider;

} // namespace tavrel::recommendation
