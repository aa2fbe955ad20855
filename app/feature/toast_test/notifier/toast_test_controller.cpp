#include "toast_test_controller.h"

#include "app/core/qml/qml_scope.h"
#include "app/core/toast/toast.h"
#include "app/core/widgets/loading_hud.h"
#include "base/time/container_clock.h"

namespace tavrel::toast_test {

namespace {
// Not tied to the page: it runs to its end on the clock, which lives with the application.
QCoro::Task<> later(Clock& clock, void (*action)())
{
    co_await clock.sleep(ToastTestController::kFollowUp);
    action();
}
} // namespace

void ToastTestController::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
}

void ToastTestController::showSuccess()
{
    Toast::success(QStringLiteral("操作成功"));
}

void ToastTestController::showError()
{
    Toast::error(QStringLiteral("操作失败"));
}

void ToastTestController::showInfo()
{
    Toast::info(QStringLiteral("正在处理中..."));
}

void ToastTestController::showWarning()
{
    Toast::warning(QStringLiteral("请注意安全"));
}

void ToastTestController::showLoadingToast()
{
    Toast::loading(QStringLiteral("正在连接服务器..."));
    later(clockOf(m_container), [] { Toast::hide(); });
}

void ToastTestController::showHud()
{
    widgets::LoadingHud::instance().show(QStringLiteral("正在加载数据..."), false);
    later(clockOf(m_container), [] { widgets::LoadingHud::instance().hide(); });
}

void ToastTestController::showDismissibleHud()
{
    widgets::LoadingHud::instance().show(QStringLiteral("点击背景关闭"), true);
}

void ToastTestController::hideHud()
{
    widgets::LoadingHud::instance().hide();
}

} // namespace tavrel::toast_test
