#pragma once

class QQuickItem;

namespace tavrel::qml {

/// Whether a popup that covers the pages is open in the window of `item`: the drawer, a dialog
/// or sheet shown as a popup, a menu, the window-wide dialogs and the loading card. Tooltips
/// are hints over the page, not covers. False without a window.
bool popupCovers(const QQuickItem* item);

/// The one rule for "is anything covering the page": another route over it (`routeOnTop`
/// false), one of the page's own dialogs, sheets or pages it opened over itself
/// (`ownLayersOpen`), a brand question, or a covering popup in its window.
bool pageCovered(const QQuickItem* page, bool routeOnTop, bool ownLayersOpen);

} // namespace tavrel::qml
