#pragma once

#include <cstddef>
#include <functional>

class QObject;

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

/// Runs `run` once the page that holds `controller` (its nearest item) has shown its first
/// frame, so the page's loading view is on screen before the web engine, which loads with the
/// first hosted page, keeps the thread busy. At once for a controller without a page (tests),
/// and at the latest half a second on for a page whose window does not paint. Never after the
/// page is gone.
void afterFirstFrame(QObject* controller, std::function<void()> run);

} // namespace tavrel::platform
