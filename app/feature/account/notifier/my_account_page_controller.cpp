#include "my_account_page_controller.h"

#include "app/core/qml/qml_scope.h"
#include "app/core/share/share_service.h"
#include "app/core/toast/toast.h"
#include "app/core/session/user_display_info.h"
#include "app/feature/device/notifier/device_notifiers.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"
#include "base/time/container_clock.h"

namespace tavrel::account {

using DeviceList = AsyncValue<std::vector<device::DeviceInfo>>;

void MyAccountPageController::setContainer(di::Container* container)
{
    m_container = container;
    attach();
}

void MyAccountPageController::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
    attach();
}

void MyAccountPageController::attach()
{
    m_subscriptions.clear();
    if (!m_container) return;
    auto& c = *m_container;
    m_subscriptions.push_back(c.listen(
        userDisplayInfoProvider, std::function<void(const UserDisplayData&)>([this](const auto&) { updateUser(); })));
    // Watching keeps the list alive while the page shows; it is fetched again on every opening.
    m_subscriptions.push_back(
        c.listen(device::deviceListNotifierProvider,
                 std::function<void(const DeviceList&)>([this](const auto&) { updateDevices(); })));
    updateUser();
    updateDevices();
}

void MyAccountPageController::updateUser()
{
    if (!m_container) return;
    const UserDisplayData next = m_container->read(userDisplayInfoProvider);
    if (next == m_user) return;
    m_user = next;
    emit userChanged();
}

void MyAccountPageController::updateDevices()
{
    if (!m_container) return;
    const DeviceList list = m_container->read(device::deviceListNotifierProvider);
    const DeviceCardView view = deviceCardView(list);
    std::vector<DeviceRow> rows;
    if (const auto devices = list.valueOrNull())
        for (const auto& d : *devices) rows.push_back(deviceRow(d));
    if (view == m_view && rows == m_rows) return;
    m_view = view;
    m_rows = std::move(rows);
    emit devicesChanged();
}

QString MyAccountPageController::badgeText() const
{
    return m_user.membershipType == QLatin1String("normal") ? QString() : m_user.membershipText;
}

QVariantList MyAccountPageController::infoRows() const
{
    QVariantList out;
    for (const auto& row : accountInfoRows(m_user)) out << row.toVariantMap();
    return out;
}

QVariantList MyAccountPageController::devices() const
{
    QVariantList out;
    for (const auto& row : m_rows) out << row.toVariantMap();
    return out;
}

void MyAccountPageController::copy(const QString& value)
{
    copyTask(value);
}

QCoro::Task<> MyAccountPageController::copyTask(QString value)
{
    auto copying = ShareService::copyWithToast(std::move(value), this, QStringLiteral("已复制"),
                                               QStringLiteral("MyAccountPageController"));
    co_await std::move(copying);
}

void MyAccountPageController::retryDevices()
{
    if (m_container) m_container->invalidate(device::deviceListNotifierProvider);
}

void MyAccountPageController::revokeDevice(qint64 id, const QString& deviceName)
{
    if (!m_container) return;
    auto ticket = m_revokeGate.enter(clockOf(m_container));
    if (!ticket) return;
    widgets::ActionGate::holdDuring(std::move(ticket), revokeDeviceTask(id, deviceName));
}

QCoro::Task<> MyAccountPageController::revokeDeviceTask(qint64 id, QString deviceName)
{
    if (!m_container) co_return;
    QPointer<MyAccountPageController> self(this);
    QPointer<di::Container> container = m_container;
    const AccountPageQuestion question = m_question;
    const widgets::ConfirmResult answer =
        co_await question(QStringLiteral("确认踢出设备"), revokeDeviceQuestion(deviceName), QStringLiteral("踢出"),
                          QStringLiteral("取消"));
    if (!answer || !*answer || !self || !container) co_return;
    // Held across the request: the provider may be disposed once the page has gone.
    const auto notifier = container->notifier(device::deviceListNotifierProvider);
    bool revoked = false;
    try {
        revoked = co_await notifier->revokeDevice(id);
    } catch (...) {
        rethrowIfAbandoned();
        revoked = false;
    }
    if (!self) co_return;
    // Replaces the client's own error toast for the same request.
    Toast::hide();
    if (revoked) Toast::success(QStringLiteral("已踢出设备"));
    else Toast::error(QStringLiteral("踢出失败，请重试"));
}

} // namespace tavrel::account
