// A request refused unless the state is at rest, which the work moves it off: qml_modal_check
// must find one.
void Probe::send()
{
    if (m_state != State::Idle) return;
    run();
}

// A state that nothing moves off its rest here: no finding.
void Probe::open()
{
    if (m_mode != Mode::Idle) return;
    run();
}

QCoro::Task<> Probe::run()
{
    m_state = State::Sending;
    co_await request();
    m_state = State::Idle;
}
