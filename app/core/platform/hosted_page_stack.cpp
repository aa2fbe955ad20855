#include "app/core/platform/hosted_page_stack.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <memory>

#include "app/core/router/app_router.h"

namespace tavrel::platform {

std::size_t hostedPageDepth(di::Container* container)
{
    if (!container) return 0;
    const auto router = container->read(appRouterProvider);
    return router ? router->stack().size() : 0;
}

void popHostedPage(di::Container* container, std::size_t depth)
{
    if (!container || depth == 0) return;
    const auto router = container->read(appRouterProvider);
    if (router && router->canPop() && router->stack().size() == depth) router->pop();
}

void afterFirstFrame(QObject* controller, std::function<void()> run)
{
    QQuickItem* item = nullptr;
    for (QObject* o = controller ? controller->parent() : nullptr; o && !item; o = o->parent())
        item = qobject_cast<QQuickItem*>(o);
    if (!item) {
        run();
        return;
    }
    auto done = std::make_shared<bool>(false);
    const auto once = [done, run = std::move(run)] {
        if (*done) return;
        *done = true;
        run();
    };
    const auto whenShown = [item, once](QQuickWindow* window) {
        if (!window) return;
        QObject::connect(window, &QQuickWindow::frameSwapped, item, once, Qt::SingleShotConnection);
        window->update();
    };
    if (item->window()) whenShown(item->window());
    else QObject::connect(item, &QQuickItem::windowChanged, item, whenShown, Qt::SingleShotConnection);
    QTimer::singleShot(500, item, once);
}

} // namespace tavrel::platform
