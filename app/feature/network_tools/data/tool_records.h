#pragma once

// What every tool record shares in its JSON form: local times as ISO-8601 text without a zone
// (three digits of milliseconds, three more of microseconds only when they are not zero), and
// numbers that read as integers with their fraction cut off. Kept free of anything beyond base,
// so the tools' parsers build into the fuzz targets.

#include <QString>
#include <optional>

#include "base/json/json_reader.h"
#include "base/time/clock.h"

namespace tavrel::tools {

/// "2026-12-15T11:25:43.120" (local time), "...43.120250" when microseconds are not zero.
QString toolTimeText(WallTime time);
/// The time of such a text (also with fewer fraction digits or none); none when it does not parse.
std::optional<WallTime> parseToolTime(const QString& text);

/// A required time member; throws json::JsonError when missing, not text or not a time.
WallTime readToolTime(const json::Reader& r, std::string_view key);
/// A number member cut to an integer; `fallback` when missing or null; throws on any other kind
/// or a value out of range.
qint64 readTruncatedInt(const json::Reader& r, std::string_view key, qint64 fallback = 0);
/// The same, absent when missing or null.
std::optional<qint64> readOptionalTruncatedInt(const json::Reader& r, std::string_view key);
/// A required text member (null or missing fails).
QString readRequiredText(const json::Reader& r, std::string_view key);

/// `text` cut to at most `maxChars` characters, with "…" and the number of characters left out.
QString capText(const QString& text, qsizetype maxChars);

} // namespace tavrel::tools
