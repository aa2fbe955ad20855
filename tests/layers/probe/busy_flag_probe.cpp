// Actions guarded by busy flags of their own: qml_modal_check must find five.
void Probe::send()
{
    if (m_sending) return;
    run();
}

void Probe::save()
{
    if (!m_ready || m_saving) return;
    save();
}

// A negated flag waits for something: no finding.
void Probe::load()
{
    if (!m_loaded) return;
}

QCoro::Task<> Probe::run()
{
    m_sending = true;
    co_await request();
    m_sending = false;
    setSaving(true);
}

// A setter's comparison is no guard: no finding.
void Probe::setSaving(bool saving)
{
    if (m_saving == saving) return;
    m_saving = saving;
}

// A stage under way, compared in the guard or copied into a local first: two.
void Probe::connect()
{
    if (m_stage == Stage::Connecting) return;
    start();
}

void Probe::refresh()
{
    const bool busy = m_stage == Stage::Connecting;
    if (busy) return;
    start();
}

// The id of the request under way: one.
void Probe::reload()
{
    if (m_requestId) return;
    start();
}

QCoro::Task<> Probe::start()
{
    m_stage = Stage::Connecting;
    m_requestId = nextRequestId();
    co_await request();
    m_requestId = 0;
    m_stage = Stage::Idle;
}
