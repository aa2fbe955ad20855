#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include <qcoro/qcorotask.h>

#include "base/time/clock.h"
#include "app/core/vpn/desktop_tun_models.h"

namespace tavrel::vpn {

/// How a child's output is decoded.
enum class DesktopTunOutputEncoding {
    /// UTF-8, malformed sequences replaced by U+FFFD.
    utf8,
    /// The system's code page (what Windows commands print in).
    systemCodePage,
};

/// Runs `program` directly (no shell) in the current folder with the parent's environment,
/// collects both streams, and ends it when `timeLimit` runs out: terminate, at most 1 s
/// grace, then kill; the result is then `timedOut` without exit code. A program that cannot
/// be started raises std::runtime_error.
QCoro::Task<DesktopTunProcessResult> runDesktopTunProcess(QString program, QStringList arguments, Millis timeLimit,
                                                          DesktopTunOutputEncoding encoding,
                                                          Clock& clock = Clock::system());

/// A process runner bound to an encoding and a clock, as the adapter takes it.
using DesktopTunProcessRunner =
    std::function<QCoro::Task<DesktopTunProcessResult>(QString program, QStringList arguments, Millis timeLimit)>;

} // namespace tavrel::vpn
