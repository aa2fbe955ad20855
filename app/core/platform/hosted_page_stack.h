#pragma once

#include <cstddef>

namespace tavrel::di {
class Container;
}

namespace tavrel::platform {

/// How many pages the app's navigator holds now (0 without one): a hosted page notes it when
/// it is shown on top.
std::size_t hostedPageDepth(di::Container* container);

/// Pops the top page, only while the navigator still has `depth` pages, so a hosted page whose
/// window closed never pops a page pushed over it (or the one below it a second time).
void popHostedPage(di::Container* container, std::size_t depth);

} // namespace tavrel::platform
