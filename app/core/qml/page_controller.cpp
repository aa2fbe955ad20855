#include "page_controller.h"

#include "app/core/qml/qml_scope.h"

namespace tavrel::qml {

void PageController::componentComplete()
{
    if (!m_container) m_container = containerOf(this);
    follow();
}

void PageController::setContainer(di::Container* container)
{
    m_container = container;
    follow();
}

void PageController::follow()
{
    m_subscriptions.clear();
    if (m_container) attach();
}

void ListPageController::load()
{
    if (container()) startLoad();
}

namespace {
QCoro::Task<> runRefresh(QPointer<ListPageController> controller, QCoro::Task<> load)
{
    co_await std::move(load);
    if (controller) emit controller->refreshFinished();
}
} // namespace

void ListPageController::refresh()
{
    if (!container()) {
        emit refreshFinished();
        return;
    }
    runRefresh(QPointer<ListPageController>(this), reload());
}

void ListPageController::show(widgets::ListPageView::Value view, const QString& errorMessage, bool itemsChanged)
{
    if (view == m_view && errorMessage == m_errorMessage && !itemsChanged) return;
    m_view = view;
    m_errorMessage = errorMessage;
    emit changed();
}

} // namespace tavrel::qml
