// Entry points that reach their request only through a virtual function that a derived class
// fills in, or through an object a provider gives under a name the check trusts only in its
// class: entry_gate_check must find two.
class OrderNotifier : public di::Notifier<OrderState> {
public:
    QCoro::Task<> refresh();
};

extern const di::NotifierProvider<OrderNotifier> orderNotifierProvider;

class ProbeListBase : public QObject, public QQmlParserStatus {
    Q_OBJECT
public:
    /// Calls a function that does nothing here: the page's class loads.
    Q_INVOKABLE void load();
    /// Asks its gate first: no finding.
    Q_INVOKABLE void retry();

protected:
    virtual void startLoad() { }

private:
    widgets::ActionGate m_gate;
};

class ProbeListPage : public tavrel::ProbeListBase {
    Q_OBJECT
protected:
    void startLoad() override;
};

class ProbeUserModel : public QObject {
    Q_OBJECT
public:
    /// Starts the provided notifier's coroutine and leaves it running.
    Q_INVOKABLE void refresh();
    /// The same through a name bound to the notifier, behind its gate: no finding.
    Q_INVOKABLE void reload();

private:
    QPointer<di::Container> m_container;
    widgets::ActionGate m_gate;
};

void ProbeListBase::load()
{
    startLoad();
}

void ProbeListBase::retry()
{
    auto ticket = m_gate.enter(clockOf(container()));
    if (ticket) startLoad();
}

void ProbeListPage::startLoad()
{
    const auto notifier = container()->notifier(orderNotifierProvider);
    listTask(notifier);
}

namespace {
QCoro::Task<> listTask(std::shared_ptr<OrderNotifier> notifier)
{
    co_await notifier->refresh();
}
} // namespace

void ProbeUserModel::refresh()
{
    if (m_container) m_container->notifier(orderNotifierProvider)->refresh();
}

void ProbeUserModel::reload()
{
    auto ticket = m_gate.enter(clockOf(m_container));
    if (!ticket) return;
    const auto notifier = m_container->notifier(orderNotifierProvider);
    widgets::ActionGate::holdDuring(std::move(ticket), notifier->refresh());
}
