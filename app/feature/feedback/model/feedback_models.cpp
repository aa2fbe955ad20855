#include "feedback_models.h"

#include <QRegularExpression>
#include <QTimeZone>

#include "base/async/async_value.h"
#include "base/json/json_numbers.h"

namespace tavrel::feedback {

namespace {

QString orNull(const std::optional<QString>& s)
{
    return s ? *s : QStringLiteral("null");
}

} // namespace

int wireNumber(FeedbackType type)
{
    return int(type);
}

QString displayLabel(FeedbackType type)
{
    switch (type) {
    case FeedbackType::bug: return QStringLiteral("Bug");
    case FeedbackType::recharge: return QStringLiteral("充值问题");
    case FeedbackType::connection: return QStringLiteral("连接问题");
    case FeedbackType::other: return QStringLiteral("其他问题");
    }
    return QStringLiteral("其他问题");
}

QString toString(FeedbackType type)
{
    switch (type) {
    case FeedbackType::bug: return QStringLiteral("FeedbackType.bug");
    case FeedbackType::recharge: return QStringLiteral("FeedbackType.recharge");
    case FeedbackType::connection: return QStringLiteral("FeedbackType.connection");
    case FeedbackType::other: return QStringLiteral("FeedbackType.other");
    }
    return QStringLiteral("FeedbackType.other");
}

FeedbackType feedbackTypeFromWire(qint64 number)
{
    if (number >= 1 && number <= 4) return FeedbackType(number);
    throw json::JsonError("Invalid argument: unknown FeedbackType value " + std::to_string(number)
                          + "; supported values: 1, 2, 3, 4");
}

json::Json FeedbackRequest::toJson() const
{
    json::Json j = json::Json::object();
    j["type"] = type;
    j["content"] = json::utf8(content);
    return j;
}

FeedbackItem FeedbackItem::fromJson(const json::Reader& r)
{
    FeedbackItem item;
    item.id = json::truncatedInteger(r, "id");
    item.userId = json::truncatedInteger(r, "user_id");
    if (r.has("type")) item.type = feedbackTypeFromWire(json::truncatedInteger(r, "type"));
    item.content = r.get<QString>("content");
    item.imgUrl = r.get<QString>("img_url");
    item.reply = r.get<QString>("reply");
    item.createdAt = r.get<QString>("created_at");
    item.updatedAt = r.get<QString>("updated_at");
    item.repliedAt = r.optional<QString>("replied_at");
    return item;
}

json::Json FeedbackItem::toJson() const
{
    json::Json j = json::Json::object();
    j["id"] = id;
    j["user_id"] = userId;
    j["type"] = wireNumber(type);
    j["content"] = json::utf8(content);
    j["img_url"] = json::utf8(imgUrl);
    j["reply"] = json::utf8(reply);
    j["created_at"] = json::utf8(createdAt);
    j["updated_at"] = json::utf8(updatedAt);
    j["replied_at"] = repliedAt ? json::Json(json::utf8(*repliedAt)) : json::Json(nullptr);
    return j;
}

QString FeedbackItem::toString() const
{
    return QStringLiteral("FeedbackItem(id: %1, userId: %2, type: %3, content: %4, imgUrl: %5, reply: %6, "
                          "createdAt: %7, updatedAt: %8, repliedAt: %9)")
        .arg(QString::number(id), QString::number(userId), feedback::toString(type), content, imgUrl, reply, createdAt,
             updatedAt, orNull(repliedAt));
}

std::vector<FeedbackItem> feedbackItemsFromData(const json::Json& data)
{
    std::vector<FeedbackItem> out;
    if (!data.is_array()) return out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i)
        out.push_back(FeedbackItem::fromJson(json::Reader(data[i], "data[" + std::to_string(i) + "]")));
    return out;
}

std::optional<QDateTime> parseServiceTime(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?(Z|z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return std::nullopt;
    const QString fraction = (m.captured(7) + QStringLiteral("000")).left(3);
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), fraction.toInt());
    if (!time.isValid()) return std::nullopt;
    const QString zone = m.captured(8);
    if (zone.isEmpty()) {
        const QDateTime local(date, time);
        if (!local.isValid()) return std::nullopt;
        return local;
    }
    int offset = 0;
    if (zone != QLatin1String("Z") && zone != QLatin1String("z")) {
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2).toInt() : 0;
        if (hours > 23 || minutes > 59) return std::nullopt;
        offset = (hours * 60 + minutes) * 60 * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    const QDateTime zoned(date, time, Qt::OffsetFromUTC, offset);
    if (!zoned.isValid()) return std::nullopt;
    return zoned.toLocalTime();
}

QString formatFeedbackTime(const QString& text, const QDateTime& now)
{
    const std::optional<QDateTime> at = parseServiceTime(text);
    if (!at) return text;
    const qint64 elapsedMs = now.toMSecsSinceEpoch() - at->toMSecsSinceEpoch();
    const QString clock = at->toString(QStringLiteral("HH:mm"));
    // A time ahead of this machine's clock (a skewed clock) is shown by its time of day.
    if (elapsedMs < 0) return clock;
    const qint64 days = elapsedMs / (24LL * 3600 * 1000);
    if (days == 0) return clock;
    if (days == 1) return QStringLiteral("昨天 ") + clock;
    if (days < 7) return QString::number(days) + QStringLiteral("天前");
    return at->toString(QStringLiteral("MM-dd HH:mm"));
}

QString feedbackListFailureMessage(const api::ResponseFailure& failure)
{
    return failure.when(
        [](const api::ApiFailure& a) {
            return QStringLiteral("服务器错误 (%1): %2").arg(QString::number(a.code), a.message);
        },
        [](const api::DioErrorFailure& d) {
            const QString text = d.error.toString();
            return text.isEmpty() ? QStringLiteral("未知网络错误") : QStringLiteral("网络错误: ") + text;
        },
        [](const api::UnexpectedFailure& u) {
            return u.error.isEmpty() ? QStringLiteral("系统异常") : QStringLiteral("未知错误: ") + u.error;
        });
}

QString toString(const FeedbackState& state)
{
    return std::visit(overloaded{
                          [](const FeedbackInitial&) { return QStringLiteral("FeedbackState.initial()"); },
                          [](const FeedbackSubmitting&) { return QStringLiteral("FeedbackState.submitting()"); },
                          [](const FeedbackSuccess&) { return QStringLiteral("FeedbackState.success()"); },
                          [](const FeedbackError& e) {
                              return QStringLiteral("FeedbackState.error(failure: %1)").arg(e.failure.toString());
                          },
                      },
                      state);
}

QString toString(const FeedbackListState& state)
{
    return std::visit(overloaded{
                          [](const FeedbackListInitial&) { return QStringLiteral("FeedbackListState.initial()"); },
                          [](const FeedbackListLoading&) { return QStringLiteral("FeedbackListState.loading()"); },
                          [](const FeedbackListSuccess& s) {
                              QStringList items;
                              for (const FeedbackItem& i : s.feedbackList) items << i.toString();
                              return QStringLiteral("FeedbackListState.success(feedbackList: [%1])")
                                  .arg(items.join(QStringLiteral(", ")));
                          },
                          [](const FeedbackListError& e) {
                              return QStringLiteral("FeedbackListState.error(failure: %1)").arg(e.failure.toString());
                          },
                      },
                      state);
}

} // namespace tavrel::feedback
