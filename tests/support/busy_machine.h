#pragma once

// What end-to-end suites need to hold on a machine with every core busy (and the sanitizers on):
// a generous limit for every wait on the window or the stand-ins, and a run that fails cleanly.

#include <QTest>

#include <cstdio>
#include <exception>

namespace tavrel::test {

/// How long a click waits for its item to come to rest, and the usual limit of a wait for what
/// the window shows or the stand-ins answer. On a busy machine a page takes seconds to lay out
/// and an answer seconds to come; a long limit costs time only when the wait fails.
inline constexpr int kSettleLimitMs = 60000;

/// QTest::qExec, except that an exception out of a test function (QtTest logs it as a failure
/// and passes it on) ends the run as failed with its message, rather than aborting the process.
inline int execReportingExceptions(QObject* suite, int argc, char** argv)
{
    try {
        return QTest::qExec(suite, argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "FAIL! an exception ended the run: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "FAIL! an exception ended the run\n");
    }
    return 1;
}

} // namespace tavrel::test
