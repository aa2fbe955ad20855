#pragma once

#include <QStringList>
#include <optional>

namespace tavrel {

/// A re-launch of this program by the web-view-window plug-in to draw one window's title bar.
struct TitleBarArguments {
    qint64 windowId = 0;
    qint64 extra = 0;
    bool operator==(const TitleBarArguments&) const = default;
};

/// "web_view_title_bar" <window id> [<number>]: the title-bar mode; anything else: normal start.
std::optional<TitleBarArguments> parseTitleBarArguments(const QStringList& args);

/// An integer as the toolkit parses it: blanks around, an optional sign, decimal or 0x hex.
std::optional<qint64> tryParseInt(const QString& text);

} // namespace tavrel
