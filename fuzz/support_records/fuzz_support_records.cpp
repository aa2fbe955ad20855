// The service's announcements and feedback items as the list calls decode their data, and a
// feedback time text as the list page reads it: what decodes writes back and decodes equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QDateTime>

#include "app/feature/announcement/model/announcement.h"
#include "app/feature/feedback/model/feedback_models.h"

using namespace tavrel;

namespace {

template <class Record, class Decode>
void roundTrip(const json::Json& data, Decode decode)
{
    std::vector<Record> records;
    try {
        records = decode(data);
    } catch (const json::JsonError&) {
        return; // the API client turns this into its data-processing failure
    }
    json::Json written = json::Json::array();
    for (const Record& r : records) written.push_back(r.toJson());
    std::vector<Record> again;
    try {
        again = decode(written);
    } catch (const json::JsonError&) {
        std::abort();
    }
    if (again != records) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const QString asText = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const auto shown = feedback::formatFeedbackTime(asText, QDateTime::fromMSecsSinceEpoch(1765765800000));
    if (!feedback::parseServiceTime(asText) && shown != asText) std::abort();

    const std::optional<json::Json> value = json::tryParseText(text);
    if (!value) return 0;
    roundTrip<announcement::Announcement>(*value, announcement::announcementsFromData);
    roundTrip<feedback::FeedbackItem>(*value, feedback::feedbackItemsFromData);
    return 0;
}
