// Actions guarded by busy flags of their own: qml_modal_check must find two.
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
