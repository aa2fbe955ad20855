#pragma once

// What end-to-end suites need to hold on a machine with every core busy (and the sanitizers on):
// a generous limit for every wait on the window or the stand-ins, and a run that fails cleanly.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace tavrel::test {

/// How long a click waits for its item to come to rest, and the usual limit of a wait for what
/// the window shows or the stand-ins answer. On a busy machine a page takes seconds to lay out
/// and an answer seconds to come; a long limit costs time only when the wait fails.
inline constexpr int kSettleLimitMs = 60000;

/// Runs the event loop until `predicate` holds or `timeoutMs` has passed, checking it at least
/// every `sliceMs` of event handling. QTest::qWaitFor hands the whole remaining time to one
/// QCoreApplication::processEvents call, which returns only once no event is pending: while a
/// page animates on a machine too busy to keep up, one always is, and the predicate is then
/// checked only at the start and at the deadline. A predicate that measures time between its
/// checks (an item at rest for a while) needs the checks in between.
template <class Predicate>
bool waitFor(Predicate predicate, int timeoutMs = kSettleLimitMs, int sliceMs = 20)
{
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    do {
        if (predicate()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents,
                                        int(std::min<qint64>(sliceMs, deadline.remainingTime())));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!deadline.hasExpired()) QTest::qSleep(int(std::min<qint64>(5, deadline.remainingTime())));
    } while (!deadline.hasExpired());
    return predicate();
}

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
