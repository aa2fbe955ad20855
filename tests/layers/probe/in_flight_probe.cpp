// A request guarded by an in-flight flag of its own: qml_modal_check must find one.
QCoro::Task<> Probe::post()
{
    if (m_inFlight) co_return;
    m_inFlight = true;
    co_await request();
    m_inFlight = false;
}

// A flag never raised around the work guards nothing: no finding.
void Probe::show()
{
    if (m_inFlightShown) return;
    post();
}
