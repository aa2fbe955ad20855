#include "tool_page_controller.h"

#include "app/core/qml/qml_scope.h"
#include "app/core/widgets/brand_dialogs.h"

namespace tavrel::tools {

void ToolPageController::componentComplete()
{
    m_container = qml::containerOf(this);
    if (!m_container) {
        qWarning("%s: the QML engine has no container", metaObject()->className());
        return;
    }
    start();
}

void ToolPageController::setContainer(di::Container* container)
{
    m_container = container;
    if (m_container) start();
}

void ToolPageController::settle(const QString& failure, bool ready)
{
    if (ready) {
        m_status = Status::Ready;
        m_failure.clear();
    } else {
        m_status = Status::Failed;
        m_failure = QStringLiteral("加载失败: ") + failure;
    }
    emit statusChanged();
}

} // namespace tavrel::tools

namespace tavrel::tools {

QCoro::Task<bool> ToolPageController::confirmClearHistory()
{
    const widgets::ConfirmResult answer = co_await widgets::showBrandConfirmDialog(
        QStringLiteral("清空历史记录"), QStringLiteral("确定清空全部历史记录吗？此操作不可恢复。"),
        QStringLiteral("清空"), QStringLiteral("取消"));
    co_return answer == true;
}

} // namespace tavrel::tools
