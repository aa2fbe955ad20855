#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/time/clock.h"

namespace tavrel::server_list {

/// One sample server of the demonstration list.
struct ServerInfo {
    QString name;
    QString countryCode;
    QString region;
    int latency = 0;
    int load = 0;
    int speed = 0;
    QString quality;
    /// The palette colour's name ("blue", "red", …).
    QString badgeColour;
    bool recommended = false;
    bool premium = false;
    bool operator==(const ServerInfo&) const = default;
};

/// The eight sample servers in table order.
const std::vector<ServerInfo>& sampleServers();
/// The region filter's values and the sort's values, in menu order.
QStringList regionFilters();
QStringList sortOrders();

/// The list the filters leave, sorted (a stable sort: equal servers keep table order).
std::vector<ServerInfo> shownServers(const QString& region, const QString& sort, const QString& search);

/// The summary band: shown, recommended and premium servers.
struct Summary {
    int servers = 0;
    int recommended = 0;
    int premium = 0;
    bool operator==(const Summary&) const = default;
};
Summary summaryOf(const std::vector<ServerInfo>& shown);

/// "green", "orange" or "red" for a latency in ms or a load in percent.
QString latencyBand(int ms);
QString loadBand(int percent);
/// The theme palette's role that writes a figure of a band's name: a text shade of the band's
/// colour, so that it reads on light and dark cards alike.
QString bandInk(const QString& band);

/// The demonstration connection dialog's sequence: three steps of 500 ms, the attempt, and
/// after success a close 2 s later. The attempt is the caller's and decides the outcome; the
/// sample list's attempt always succeeds after 1 s (nothing is connected, nothing recorded).
class ConnectionDialogModel final : public QObject {
    Q_OBJECT
public:
    using Attempt = std::function<void(std::function<void(bool, QString)>)>;
    static constexpr Millis kStep{500};
    static constexpr Millis kCloseAfterSuccess{2000};

    ConnectionDialogModel(Clock& clock, Attempt attempt);

    QString status() const { return m_status; }
    double progress() const { return m_progress; }
    bool connecting() const { return m_connecting; }
    bool success() const { return m_success; }
    std::optional<QString> errorMessage() const { return m_error; }

    void start();
    /// "取消" and "关闭": closes with false; anything still running is dropped.
    void cancel();
    /// "重试" after a failure.
    void retry();

signals:
    void changed();
    /// The dialog closes with this result.
    void closed(bool result);

private:
    void step(int index);
    void set(QString status, double progress);

    Clock& m_clock;
    Attempt m_attempt;
    QString m_status = QStringLiteral("正在连接");
    double m_progress = 0;
    bool m_connecting = true;
    bool m_success = false;
    bool m_closed = false;
    std::optional<QString> m_error;
    quint64 m_run = 0;
    std::unique_ptr<TimerHandle> m_timer;
};

/// The sample list's attempt: succeeds 1 s later on the clock, always.
ConnectionDialogModel::Attempt demonstrationAttempt(Clock& clock);

/// The shade (#RRGGBB) of a badge colour's name, dark enough for the white country code on it
/// (4.5:1); grey for an unknown name.
QString badgeColourHex(const QString& name);

/// What the demonstration connection is made to: a sample server's name, region as the
/// location, country code, listed latency and load.
struct ServerConnectionInfo {
    QString serverName;
    QString location;
    QString countryCode;
    int ping = 0;
    int load = 0;
    bool operator==(const ServerConnectionInfo&) const = default;
};

/// A span of whole seconds as "HH:MM:SS"; the hours grow past two digits after 99.
QString elapsedText(qint64 seconds);

/// The figures of a demonstration connection: nothing flows through it, so nothing is measured.
inline constexpr const char* kIdleSpeed = "0.00 KB/s";
inline constexpr const char* kIdleTraffic = "0.00 MB";
/// A fact the demonstration does not know.
inline constexpr const char* kUnknownFact = "—";

/// One row of the detail page's "连接信息" card.
struct ConnectionFact {
    QString label;
    QString value;
    bool operator==(const ConnectionFact&) const = default;
};

/// The "连接信息" rows: protocol, cipher and address are unknown to the demonstration; the DNS
/// row is the user's remote DNS choice, which a real connection would use.
std::vector<ConnectionFact> connectionFacts(const ServerConnectionInfo& info, const QString& remoteDns);

/// What "分享" copies: the facts the page shows, one per line.
QString connectionShareText(const ServerConnectionInfo& info, const QString& elapsed,
                            const std::vector<ConnectionFact>& facts);

} // namespace tavrel::server_list
