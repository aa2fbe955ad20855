#pragma once

#include "base/di/container.h"

namespace tavrel::di {

/// Container::listen(), on a value built for this listener when `p` goes with its last reader:
/// one that an earlier listener still holds (a page on its way out, deleted only once its exit
/// has run) is built anew first, and that listener follows the new one too. A page whose every
/// visit loads afresh listens so: a visit that comes while the last one's page is still leaving
/// would otherwise show what that visit loaded. A value kept for the whole run stays as it is.
template <class P>
Subscription listenAfresh(Container& container, const P& p, std::function<void(const typename P::State&)> fn,
                          bool fireImmediately = false)
{
    if (p.isAutoDispose()) container.invalidate(p);
    return container.listen(p, std::move(fn), fireImmediately);
}

} // namespace tavrel::di
