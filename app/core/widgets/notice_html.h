#pragma once

#include <QString>

namespace tavrel::widgets {

/// Notice HTML made safe to draw: parsed and written out again with only formatting tags and
/// harmless attributes, so scripts, styles, frames, images, backgrounds and CSS url(...) are gone
/// and the renderer has nothing to fetch.
QString sanitizeNoticeHtml(const QString& html);

} // namespace tavrel::widgets
