#include "desktop_tun_process_runner.h"

#include <QProcess>
#include <QStringDecoder>
#include <QTimer>
#include <memory>
#include <stdexcept>

#include "base/async/latch.h"

namespace tavrel::vpn {

namespace {

struct RunState {
    QProcess process;
    QStringDecoder outDecoder;
    QStringDecoder errDecoder;
    QString out;
    QString err;
    bool readFailed = false;
    bool finished = false;
    bool failedToStart = false;
    QString startError;
    int exitCode = 0;
    bool crashed = false;
    // The latch of the wait in progress; every event that can end a wait fires it.
    std::shared_ptr<Latch> wake;

    // Posted, not direct: the waiting coroutine may end the run and delete the process,
    // which must not happen inside one of the process's own signals.
    void fireWake()
    {
        QTimer::singleShot(0, [w = std::weak_ptr<Latch>(wake)]() {
            if (auto latch = w.lock()) latch->fire();
        });
    }
    void drain()
    {
        out += outDecoder(process.readAllStandardOutput());
        err += errDecoder(process.readAllStandardError());
    }
};

QStringDecoder decoderFor(DesktopTunOutputEncoding encoding)
{
    return encoding == DesktopTunOutputEncoding::utf8 ? QStringDecoder(QStringConverter::Utf8)
                                                      : QStringDecoder(QStringConverter::System);
}

// Waits until `done()` holds or `limit` passes; true when `done()` holds.
QCoro::Task<bool> waitUntil(std::shared_ptr<RunState> state, std::function<bool()> done, Millis limit, Clock& clock)
{
    if (done()) co_return true;
    auto wake = std::make_shared<Latch>();
    state->wake = wake;
    auto timer = clock.schedule(limit, [wake]() { wake->fire(); });
    co_await wake->wait();
    state->wake.reset();
    co_return done();
}

} // namespace

QCoro::Task<DesktopTunProcessResult> runDesktopTunProcess(QString program, QStringList arguments, Millis timeLimit,
                                                          DesktopTunOutputEncoding encoding, Clock& clock)
{
    auto state = std::make_shared<RunState>();
    state->outDecoder = decoderFor(encoding);
    state->errDecoder = decoderFor(encoding);
    QProcess& process = state->process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setInputChannelMode(QProcess::ManagedInputChannel);
    RunState* s = state.get();
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                     [s]() { s->out += s->outDecoder(s->process.readAllStandardOutput()); });
    QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                     [s]() { s->err += s->errDecoder(s->process.readAllStandardError()); });
    QObject::connect(&process, &QProcess::finished, &process, [s](int code, QProcess::ExitStatus status) {
        s->drain();
        s->finished = true;
        s->exitCode = code;
        s->crashed = status == QProcess::CrashExit;
        s->fireWake();
    });
    QObject::connect(&process, &QProcess::errorOccurred, &process, [s](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            s->failedToStart = true;
            s->startError = s->process.errorString();
            s->fireWake();
        } else if (error == QProcess::ReadError) {
            s->readFailed = true;
        }
    });
    process.start(QIODevice::ReadWrite);
    process.closeWriteChannel(); // the commands read nothing; an open stdin could hold one up

    const auto ended = [s]() { return s->finished || s->failedToStart; };
    const bool inTime = co_await waitUntil(state, ended, timeLimit, clock);
    if (state->failedToStart)
        throw std::runtime_error(
            QStringLiteral("%1 could not be started: %2").arg(program, state->startError).toStdString());

    DesktopTunProcessResult result;
    if (inTime) {
        result.completion = DesktopTunProcessCompletion::exited;
        result.exitCode = state->crashed ? -1 : state->exitCode;
    } else {
        result.completion = DesktopTunProcessCompletion::timedOut;
        process.terminate();
        if (!co_await waitUntil(state, ended, Millis(1000), clock)) {
            process.kill();
            co_await waitUntil(state, ended, Millis(1000), clock);
        }
    }
    state->drain();
    result.standardOutput = state->out;
    result.standardError = state->err;
    result.outputReadFailed = state->readFailed;
    process.disconnect();
    co_return result;
}

} // namespace tavrel::vpn
