#pragma once

// What a test reads of the output of a program it ran as a process of its own.

#include <QByteArray>

namespace tavrel::test {

/// What a sanitizer prints when it reports (the child's own exit code may not say).
inline bool sanitizerReported(const QByteArray& output)
{
    return output.contains("ERROR: AddressSanitizer") || output.contains("ERROR: LeakSanitizer")
        || output.contains("runtime error:") || output.contains("SUMMARY: ");
}

/// What a failure shows of the output: from the sanitizer's report on when there is one.
inline QByteArray excerpt(const QByteArray& output)
{
    const qsizetype report = output.indexOf("ERROR: ");
    return report >= 0 ? output.mid(report, 8000) : output.right(6000);
}

} // namespace tavrel::test
