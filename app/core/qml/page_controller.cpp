#include "page_controller.h"

#include "app/core/qml/qml_scope.h"
#include "app/core/widgets/session_end_gate.h"
#include "base/time/container_clock.h"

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

ListPageController::ListPageController(QObject* parent) : PageController(parent), m_gate([this] { gateChanged(); })
{ }

void ListPageController::load()
{
    if (container()) loadWith(m_gate.enter(clockOf(container())));
}

void ListPageController::firstLoad()
{
    if (container()) loadWith(m_gate.hold());
}

void ListPageController::loadWith(widgets::ActionGate::Ticket ticket)
{
    if (ticket) widgets::ActionGate::holdDuring(std::move(ticket), reload());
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
    auto ticket = m_gate.enter(clockOf(container()));
    if (ticket) {
        widgets::ActionGate::holdDuring(std::move(ticket), runRefresh(QPointer<ListPageController>(this), reload()));
    } else if (m_gate.running()) {
        // The list the running load brings is the one the pull asked for.
        m_pullWaits = true;
    } else {
        // The rest of the last click's gesture: nothing to wait for.
        emit refreshFinished();
    }
}

void ListPageController::gateChanged()
{
    if (!m_gate.running() && std::exchange(m_pullWaits, false)) emit refreshFinished();
}

void ListPageController::show(widgets::ListPageView::Value view, const QString& errorMessage, bool itemsChanged)
{
    // A load that fails while the session ends was refused before it went out (or is moot): no
    // network failed, and the page keeps what it showed. Its list is asked again only if the
    // ending is called off with the sign-in kept.
    if (view == widgets::ListPageView::Value::Error && sessionEnding()) {
        if (!m_endingWatch) {
            QPointer<ListPageController> self(this);
            m_endingWatch = widgets::watchSessionEnding(*container(), [self] {
                // Out of the ending's own step that let go of it.
                if (self) QTimer::singleShot(0, self, [self] { self->afterEnding(); });
            });
        }
        if (itemsChanged) emit changed();
        return;
    }
    if (view == m_view && errorMessage == m_errorMessage && !itemsChanged) return;
    m_view = view;
    m_errorMessage = errorMessage;
    emit changed();
}

bool ListPageController::sessionEnding() const
{
    return widgets::sessionEnding(container());
}

void ListPageController::afterEnding()
{
    if (!m_endingWatch || sessionEnding()) return;
    m_endingWatch.reset();
    if (widgets::sessionTokenKept(container())) firstLoad();
}

} // namespace tavrel::qml
