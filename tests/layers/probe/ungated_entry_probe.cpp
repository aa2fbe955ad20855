// Entry points of a page's controller that start a request with no ActionGate: entry_gate_check
// must find four.
class Service {
public:
    QCoro::Task<Result> fetchList();
};

class ProbeController : public QObject {
    Q_OBJECT
public:
    /// Awaits the service itself, unguarded.
    Q_INVOKABLE void send();
    /// Guarded by a flag taken from the state: a quick failure has cleared it for the second click.
    Q_INVOKABLE void claim();
    /// Starts another object's coroutine and leaves it running.
    Q_INVOKABLE void load();
    /// Asks its gate: no finding.
    Q_INVOKABLE void save();
    /// Holds its gate's ticket through the task: no finding.
    Q_INVOKABLE void retry();
    /// Only reads: no finding.
    Q_INVOKABLE QString name() const;
    /// Changes a value at once, nothing awaited: no finding.
    Q_INVOKABLE void choose(int index);
    /// Awaits the service unguarded, declared with a braced default argument.
    Q_INVOKABLE void check(QObject* context, const QJSValue& onDone = {});

private:
    QCoro::Task<> sendTask();
    bool m_claiming = false;
    std::shared_ptr<Service> m_service;
    widgets::ActionGate m_gate;
};

void ProbeController::send()
{
    sendTask();
}

QCoro::Task<> ProbeController::sendTask()
{
    const auto answer = co_await m_service->fetchList();
}

namespace {
QCoro::Task<> runClaim(QPointer<ProbeController> controller)
{
    co_await controller->service()->fetchList();
}
} // namespace

void ProbeController::claim()
{
    if (m_claiming) return;
    runClaim(this);
}

void ProbeController::load()
{
    auto running = m_service->fetchList();
}

void ProbeController::save()
{
    auto ticket = m_gate.enter(clockOf(m_container));
    if (!ticket) return;
    sendTask();
}

void ProbeController::retry()
{
    widgets::ActionGate::holdDuring(m_gate.hold(), sendTask());
}

QString ProbeController::name() const
{
    return m_name;
}

void ProbeController::choose(int index)
{
    m_index = index;
    emit changed();
}

void ProbeController::check(QObject* context, const QJSValue& onDone)
{
    sendTask();
}
