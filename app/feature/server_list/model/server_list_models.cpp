#include "server_list_models.h"

#include <QPointer>
#include <algorithm>

namespace tavrel::server_list {

const std::vector<ServerInfo>& sampleServers()
{
    // clang-format off
    static const std::vector<ServerInfo> servers{
        {QStringLiteral("日本 - 东京"), QStringLiteral("JP"), QStringLiteral("亚洲"), 25, 30, 95, QStringLiteral("优秀"), QStringLiteral("blue"), true, false},
        {QStringLiteral("美国 - 洛杉矶"), QStringLiteral("US"), QStringLiteral("美洲"), 45, 25, 88, QStringLiteral("良好"), QStringLiteral("red"), false, true},
        {QStringLiteral("新加坡"), QStringLiteral("SG"), QStringLiteral("亚洲"), 35, 40, 92, QStringLiteral("优秀"), QStringLiteral("green"), true, false},
        {QStringLiteral("香港"), QStringLiteral("HK"), QStringLiteral("亚洲"), 20, 50, 90, QStringLiteral("优秀"), QStringLiteral("orange"), false, false},
        {QStringLiteral("韩国 - 首尔"), QStringLiteral("KR"), QStringLiteral("亚洲"), 30, 35, 85, QStringLiteral("良好"), QStringLiteral("purple"), false, false},
        {QStringLiteral("英国 - 伦敦"), QStringLiteral("UK"), QStringLiteral("欧洲"), 80, 45, 78, QStringLiteral("良好"), QStringLiteral("indigo"), false, true},
        {QStringLiteral("德国 - 法兰克福"), QStringLiteral("DE"), QStringLiteral("欧洲"), 75, 40, 82, QStringLiteral("良好"), QStringLiteral("teal"), false, false},
        {QStringLiteral("澳大利亚 - 悉尼"), QStringLiteral("AU"), QStringLiteral("大洋洲"), 120, 60, 70, QStringLiteral("一般"), QStringLiteral("cyan"), false, true},
    };
    // clang-format on
    return servers;
}

QStringList regionFilters()
{
    return {QStringLiteral("全部"), QStringLiteral("亚洲"), QStringLiteral("欧洲"), QStringLiteral("美洲"),
            QStringLiteral("大洋洲")};
}

QStringList sortOrders()
{
    return {QStringLiteral("推荐"), QStringLiteral("延迟"), QStringLiteral("负载"), QStringLiteral("速度")};
}

std::vector<ServerInfo> shownServers(const QString& region, const QString& sort, const QString& search)
{
    std::vector<ServerInfo> out;
    const QString needle = search.toLower();
    for (const auto& s : sampleServers()) {
        if (region != QStringLiteral("全部") && s.region != region) continue;
        if (!needle.isEmpty() && !s.name.toLower().contains(needle) && !s.countryCode.toLower().contains(needle))
            continue;
        out.push_back(s);
    }
    std::function<bool(const ServerInfo&, const ServerInfo&)> before;
    if (sort == QStringLiteral("延迟")) before = [](const auto& a, const auto& b) { return a.latency < b.latency; };
    else if (sort == QStringLiteral("负载")) before = [](const auto& a, const auto& b) { return a.load < b.load; };
    else if (sort == QStringLiteral("速度")) before = [](const auto& a, const auto& b) { return a.speed > b.speed; };
    else
        before = [](const auto& a, const auto& b) {
            if (a.recommended != b.recommended) return a.recommended;
            return a.latency < b.latency;
        };
    std::stable_sort(out.begin(), out.end(), before);
    return out;
}

Summary summaryOf(const std::vector<ServerInfo>& shown)
{
    Summary s;
    s.servers = int(shown.size());
    for (const auto& x : shown) {
        s.recommended += x.recommended ? 1 : 0;
        s.premium += x.premium ? 1 : 0;
    }
    return s;
}

QString latencyBand(int ms)
{
    return ms < 50 ? QStringLiteral("green") : ms < 100 ? QStringLiteral("orange") : QStringLiteral("red");
}

QString loadBand(int percent)
{
    return percent < 30 ? QStringLiteral("green") : percent < 70 ? QStringLiteral("orange") : QStringLiteral("red");
}

QString bandInk(const QString& band)
{
    if (band == QLatin1String("green")) return QStringLiteral("metricPositiveText");
    if (band == QLatin1String("orange")) return QStringLiteral("metricWarningText");
    return QStringLiteral("metricNegativeText");
}

ConnectionDialogModel::ConnectionDialogModel(Clock& clock, Attempt attempt)
    : m_clock(clock), m_attempt(std::move(attempt))
{ }

void ConnectionDialogModel::set(QString status, double progress)
{
    m_status = std::move(status);
    m_progress = progress;
    emit changed();
}

void ConnectionDialogModel::start()
{
    step(0);
}

void ConnectionDialogModel::step(int index)
{
    if (m_closed) return;
    static const std::pair<const char*, double> steps[] = {
        {"验证服务器...", 0.2}, {"建立连接...", 0.5}, {"配置参数...", 0.8}};
    QPointer<ConnectionDialogModel> self(this);
    const quint64 run = m_run;
    if (index < 3) {
        set(QString::fromUtf8(steps[index].first), steps[index].second);
        m_timer = m_clock.schedule(kStep, [self, run, index]() {
            if (self && self->m_run == run) self->step(index + 1);
        });
        return;
    }
    m_attempt([self, run](bool ok, QString error) {
        if (!self || self->m_closed || self->m_run != run) return;
        self->m_connecting = false;
        self->m_success = ok;
        if (ok) {
            self->set(QStringLiteral("连接成功！"), 1.0);
            self->m_timer = self->m_clock.schedule(kCloseAfterSuccess, [self]() {
                if (!self || self->m_closed) return;
                self->m_closed = true;
                emit self->closed(true);
            });
            return;
        }
        self->m_error = error.isEmpty() ? QStringLiteral("无法连接到服务器，请稍后重试") : error;
        self->set(QStringLiteral("连接失败"), self->m_progress);
    });
}

void ConnectionDialogModel::cancel()
{
    if (m_closed) return;
    m_closed = true;
    m_timer.reset();
    ++m_run;
    emit closed(false);
}

void ConnectionDialogModel::retry()
{
    if (m_closed || m_connecting) return;
    ++m_run;
    m_connecting = true;
    m_error.reset();
    m_progress = 0;
    emit changed();
    step(0);
}

ConnectionDialogModel::Attempt demonstrationAttempt(Clock& clock)
{
    return [&clock](std::function<void(bool, QString)> done) {
        // The handle lives in the callback's own holder until it fires.
        auto holder = std::make_shared<std::unique_ptr<TimerHandle>>();
        *holder = clock.schedule(Millis(1000), [done, holder]() mutable {
            done(true, {});
            holder.reset();
        });
    };
}

QString badgeColourHex(const QString& name)
{
    static const std::pair<const char*, const char*> shades[] = {
        {"blue", "#1565C0"},   {"red", "#C62828"},    {"green", "#2E7D32"}, {"orange", "#B45309"},
        {"purple", "#7B1FA2"}, {"indigo", "#3F51B5"}, {"teal", "#00695C"},  {"cyan", "#006064"},
    };
    for (const auto& [n, hex] : shades)
        if (name == QLatin1String(n)) return QString::fromLatin1(hex);
    return QStringLiteral("#616161");
}

QString elapsedText(qint64 seconds)
{
    if (seconds < 0) seconds = 0;
    const auto two = [](qint64 v) { return QString::number(v).rightJustified(2, u'0'); };
    return two(seconds / 3600) + u':' + two(seconds / 60 % 60) + u':' + two(seconds % 60);
}

std::vector<ConnectionFact> connectionFacts(const ServerConnectionInfo& info, const QString& remoteDns)
{
    const QString unknown = QString::fromUtf8(kUnknownFact);
    return {
        {QStringLiteral("协议"), unknown},
        {QStringLiteral("加密"), unknown},
        {QStringLiteral("IP地址"), unknown},
        {QStringLiteral("DNS"), remoteDns.isEmpty() ? unknown : remoteDns},
        {QStringLiteral("服务器负载"), QString::number(info.load) + u'%'},
    };
}

QString connectionShareText(const ServerConnectionInfo& info, const QString& elapsed,
                            const std::vector<ConnectionFact>& facts)
{
    QStringList lines{
        QStringLiteral("连接详情"),
        QStringLiteral("服务器: ") + info.serverName + QStringLiteral(" (") + info.countryCode + QStringLiteral(", ")
            + info.location + u')',
        QStringLiteral("连接时长: ") + elapsed,
        QStringLiteral("延迟: ") + QString::number(info.ping) + QStringLiteral("ms"),
        QStringLiteral("上传: ") + QString::fromLatin1(kIdleSpeed) + QStringLiteral(", 下载: ")
            + QString::fromLatin1(kIdleSpeed),
        QStringLiteral("已上传: ") + QString::fromLatin1(kIdleTraffic) + QStringLiteral(", 已下载: ")
            + QString::fromLatin1(kIdleTraffic),
    };
    for (const auto& f : facts) lines.append(f.label + QStringLiteral(": ") + f.value);
    return lines.join(u'\n');
}

} // namespace tavrel::server_list
