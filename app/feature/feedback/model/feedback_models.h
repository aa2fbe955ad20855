#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

#include "app/core/api/response_model.h"
#include "base/json/json_reader.h"

namespace tavrel::feedback {

/// The kinds of problem a user reports, with their wire numbers 1 to 4.
enum class FeedbackType { bug = 1, recharge = 2, connection = 3, other = 4 };

/// The wire number.
int wireNumber(FeedbackType type);
/// "Bug", "充值问题", "连接问题", "其他问题".
QString displayLabel(FeedbackType type);
/// "FeedbackType.bug" and so on.
QString toString(FeedbackType type);
/// The member of a wire number; throws json::JsonError naming the value and the supported ones.
FeedbackType feedbackTypeFromWire(qint64 number);

/// The body of a submission; `content` already trimmed.
struct FeedbackRequest {
    int type = 0;
    QString content;
    bool operator==(const FeedbackRequest&) const = default;
    /// {"type": n, "content": "..."} in that order.
    json::Json toJson() const;
};

/// One earlier report as the service returns it; the times are the service's texts.
struct FeedbackItem {
    qint64 id = 0;
    qint64 userId = 0;
    FeedbackType type = FeedbackType::other;
    QString content;
    QString imgUrl;
    QString reply;
    QString createdAt;
    QString updatedAt;
    /// Absent until the service replied (and when it sends null).
    std::optional<QString> repliedAt;
    bool operator==(const FeedbackItem&) const = default;

    /// Numbers cut towards zero; a missing or null "type" is `other`, an unknown one fails.
    static FeedbackItem fromJson(const json::Reader& r);
    /// All nine keys, "type" as its wire number, "replied_at" null when absent.
    json::Json toJson() const;
    /// "FeedbackItem(id: …, userId: …, type: FeedbackType.…, …)".
    QString toString() const;
    /// Replied: `repliedAt` present and not empty (whether or not a reply text came).
    bool isReplied() const { return repliedAt && !repliedAt->isEmpty(); }
};

/// The list call's data: an array gives one item per element, in order (any element that is
/// not a readable object fails the whole list); anything else, null included, is empty.
std::vector<FeedbackItem> feedbackItemsFromData(const json::Json& data);

/// A service time text: an ISO 8601 date, or date and time (space or "T", optional seconds,
/// fraction and zone). A text with a zone is converted to local time; one without is local
/// already. None when it is not such a text.
std::optional<QDateTime> parseServiceTime(const QString& text);

/// How the list shows a service time, `now` being local: within 24 hours (or in the future)
/// "HH:mm"; a day "昨天 HH:mm"; 2 to 6 days "N天前"; older "MM-dd HH:mm", all in local time.
/// A text that is not a time is shown as received.
QString formatFeedbackTime(const QString& text, const QDateTime& now);

/// The list page's message for a failed load.
QString feedbackListFailureMessage(const api::ResponseFailure& failure);

/// Nothing under way.
struct FeedbackInitial {
    bool operator==(const FeedbackInitial&) const = default;
};
/// A submission is in flight.
struct FeedbackSubmitting {
    bool operator==(const FeedbackSubmitting&) const = default;
};
/// The service accepted the last submission.
struct FeedbackSuccess {
    bool operator==(const FeedbackSuccess&) const = default;
};
/// The last submission failed.
struct FeedbackError {
    api::ResponseFailure failure;
    bool operator==(const FeedbackError&) const = default;
};
using FeedbackState = std::variant<FeedbackInitial, FeedbackSubmitting, FeedbackSuccess, FeedbackError>;

/// Nothing loaded yet.
struct FeedbackListInitial {
    bool operator==(const FeedbackListInitial&) const = default;
};
/// A load is in flight.
struct FeedbackListLoading {
    bool operator==(const FeedbackListLoading&) const = default;
};
/// The items in the service's order.
struct FeedbackListSuccess {
    std::vector<FeedbackItem> feedbackList;
    bool operator==(const FeedbackListSuccess&) const = default;
};
/// The last load failed.
struct FeedbackListError {
    api::ResponseFailure failure;
    bool operator==(const FeedbackListError&) const = default;
};
using FeedbackListState =
    std::variant<FeedbackListInitial, FeedbackListLoading, FeedbackListSuccess, FeedbackListError>;

/// "FeedbackState.initial()" and so on.
QString toString(const FeedbackState& state);
/// "FeedbackListState.success(feedbackList: [...])" and so on.
QString toString(const FeedbackListState& state);

} // namespace tavrel::feedback
