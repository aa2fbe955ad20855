#include "tool_records.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

#include "base/time/wall_time.h"

namespace tavrel::tools {

QString toolTimeText(WallTime time)
{
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(time.time_since_epoch()).count();
    qint64 ms = micros / 1000;
    qint64 extra = micros % 1000;
    if (extra < 0) {
        extra += 1000;
        ms -= 1;
    }
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (extra != 0) text += QStringLiteral("%1").arg(extra, 3, 10, QLatin1Char('0'));
    return text;
}

std::optional<WallTime> parseToolTime(const QString& text)
{
    // Date, time, then an optional fraction of one to six digits; no zone designator is expected
    // (one that is there is read too, as ISO-8601 allows).
    static const QRegularExpression shape(
        QStringLiteral(R"(^(\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}(?::\d{2})?)(?:\.(\d{1,6}))?(Z|[+-]\d{2}:?\d{2})?$)"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch()) return std::nullopt;
    QString base = m.captured(1);
    base.replace(QLatin1Char(' '), QLatin1Char('T'));
    const QString zone = m.captured(3);
    QDateTime dt = QDateTime::fromString(base + zone, Qt::ISODate);
    if (!dt.isValid()) return std::nullopt;
    if (zone.isEmpty()) dt.setTimeSpec(Qt::LocalTime);
    QString fraction = m.captured(2);
    qint64 micros = 0;
    if (!fraction.isEmpty()) micros = fraction.leftJustified(6, QLatin1Char('0')).toLongLong();
    const auto at = wallTimeFromMs(dt.toMSecsSinceEpoch());
    if (!at) return std::nullopt;
    return *at + std::chrono::microseconds(micros);
}

WallTime readToolTime(const json::Reader& r, std::string_view key)
{
    const QString text = readRequiredText(r, key);
    const auto time = parseToolTime(text);
    if (!time) throw json::JsonError(r.path() + "." + std::string(key) + ": not a date and time");
    return *time;
}

qint64 readTruncatedInt(const json::Reader& r, std::string_view key, qint64 fallback)
{
    return readOptionalTruncatedInt(r, key).value_or(fallback);
}

std::optional<qint64> readOptionalTruncatedInt(const json::Reader& r, std::string_view key)
{
    const auto it = r.raw().find(std::string(key));
    if (it == r.raw().end() || it->is_null()) return std::nullopt;
    const json::Json* v = &*it;
    const std::string where = r.path() + "." + std::string(key);
    if (v->is_number_unsigned()) {
        if (v->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) throw json::JsonError(where + ": out of range");
        return qint64(v->get<std::uint64_t>());
    }
    if (v->is_number_integer()) return v->get<qint64>();
    if (v->is_number_float()) {
        const double d = std::trunc(v->get<double>());
        if (!std::isfinite(d) || d < -9.0e18 || d > 9.0e18) throw json::JsonError(where + ": out of range");
        return qint64(d);
    }
    throw json::JsonError(where + ": expected a number, got " + v->type_name());
}

QString readRequiredText(const json::Reader& r, std::string_view key)
{
    if (!r.has(key)) throw json::JsonError(r.path() + "." + std::string(key) + ": missing");
    return r.get<QString>(key);
}

QString capText(const QString& text, qsizetype maxChars)
{
    if (text.size() <= maxChars) return text;
    return text.left(maxChars) + QStringLiteral("…(%1 more characters)").arg(text.size() - maxChars);
}

} // namespace tavrel::tools
