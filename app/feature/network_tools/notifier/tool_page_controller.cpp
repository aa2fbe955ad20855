#include "tool_page_controller.h"

#include "app/core/qml/qml_scope.h"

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
        m_status = QStringLiteral("ready");
        m_failure.clear();
    } else {
        m_status = QStringLiteral("failed");
        m_failure = QStringLiteral("加载失败: ") + failure;
    }
    emit statusChanged();
}

} // namespace tavrel::tools
