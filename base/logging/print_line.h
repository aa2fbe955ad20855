#pragma once

#include <QString>

namespace tavrel::logging {

/// A plain line on standard output, outside the named loggers: a notifier's progress marks,
/// which are diagnostics only and never reach app.log.
void printLine(const QString& line);

} // namespace tavrel::logging
