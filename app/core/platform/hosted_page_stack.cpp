#include "app/core/platform/hosted_page_stack.h"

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

} // namespace tavrel::platform
