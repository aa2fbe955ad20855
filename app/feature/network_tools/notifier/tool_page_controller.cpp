#include "tool_page_controller.h"

#include "app/core/share/share_service.h"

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

void ToolPageController::askClearHistory(std::function<bool()> clear)
{
    // Asked on the page, in face A's theme: the application's own dialog takes face B's.
    m_onConfirm = [this, clear = std::move(clear)] {
        if (!clear()) return;
        emit historyChanged();
        emit historyClosed();
        emit message(QStringLiteral("历史记录已清空"));
    };
    m_question = {{QStringLiteral("title"), QStringLiteral("清空历史记录")},
                  {QStringLiteral("message"), QStringLiteral("确定清空全部历史记录吗？此操作不可恢复。")},
                  {QStringLiteral("confirmText"), QStringLiteral("清空")},
                  {QStringLiteral("cancelText"), QStringLiteral("取消")}};
    emit questionChanged();
}

void ToolPageController::setPageShown(bool shown)
{
    if (shown == m_pageShown) return;
    m_pageShown = shown;
    // A question of a page that is left goes unanswered: nothing it would do runs.
    if (!shown && !m_question.isEmpty()) answerQuestion(false);
    emit pageShownChanged();
}

void ToolPageController::answerQuestion(bool yes)
{
    if (m_question.isEmpty()) return;
    m_question.clear();
    auto confirmed = std::exchange(m_onConfirm, {});
    emit questionChanged();
    if (yes && confirmed) confirmed();
}

void ToolPageController::copyAndTell(QString text, QString done, std::function<void(const QString&)> tell)
{
    const std::function<void(bool)> report = [done, tell](bool copied) { tell(copied ? done : kCopyFailedMessage); };
    ShareService::copy(std::move(text), this, report, QStringLiteral("tools"));
}

} // namespace tavrel::tools
