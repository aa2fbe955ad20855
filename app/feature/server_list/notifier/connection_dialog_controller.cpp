#include "connection_dialog_controller.h"

#include "app/core/qml/qml_scope.h"
#include "app/feature/server_list/notifier/simulated_connection.h"

namespace tavrel::server_list {

ConnectionDialogController::ConnectionDialogController(QObject* parent) : QObject(parent)
{ }

ConnectionDialogController::~ConnectionDialogController() = default;

void ConnectionDialogController::componentComplete()
{
    attach(qml::containerOf(this));
}

void ConnectionDialogController::attach(di::Container* container)
{
    if (!container || m_model) return;
    Clock& clock = *container->read(clockProvider);
    m_model = std::make_unique<ConnectionDialogModel>(clock, ConnectionService::mockConnect(clock));
    connect(m_model.get(), &ConnectionDialogModel::changed, this, &ConnectionDialogController::changed);
    connect(m_model.get(), &ConnectionDialogModel::closed, this, &ConnectionDialogController::closed);
    m_model->start();
    emit changed();
}

void ConnectionDialogController::setPing(int ping)
{
    if (ping == m_ping) return;
    m_ping = ping;
    emit argumentsChanged();
}

void ConnectionDialogController::setLoad(int load)
{
    if (load == m_load) return;
    m_load = load;
    emit argumentsChanged();
}

QString ConnectionDialogController::pingInk() const
{
    return bandInk(latencyBand(m_ping));
}

QString ConnectionDialogController::loadInk() const
{
    return bandInk(loadBand(m_load));
}

QString ConnectionDialogController::status() const
{
    return m_model ? m_model->status() : QStringLiteral("正在连接");
}

double ConnectionDialogController::progress() const
{
    return m_model ? m_model->progress() : 0.0;
}

bool ConnectionDialogController::connecting() const
{
    return !m_model || m_model->connecting();
}

bool ConnectionDialogController::success() const
{
    return m_model && m_model->success();
}

QString ConnectionDialogController::errorMessage() const
{
    return m_model ? m_model->errorMessage().value_or(QString()) : QString();
}

void ConnectionDialogController::cancel()
{
    if (m_model) m_model->cancel();
}

void ConnectionDialogController::retry()
{
    if (m_model) m_model->retry();
}

} // namespace tavrel::server_list
