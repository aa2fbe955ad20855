#pragma once

#include <QPointF>

class QQuickItem;
class QQuickWindow;

namespace tavrel::qml {

/// Whether a popup that covers the pages is open in the window of `item`: the drawer, a dialog
/// or sheet shown as a popup, a menu, the window-wide dialogs and the loading card. Tooltips
/// are hints over the page, not covers. False without a window.
bool popupCovers(const QQuickItem* item);

/// The one rule for "is anything covering the page": another route over it (`routeOnTop`
/// false), one of the page's own dialogs, sheets or pages it opened over itself
/// (`ownLayersOpen`), a brand question, or a covering popup in its window.
bool pageCovered(const QQuickItem* page, bool routeOnTop, bool ownLayersOpen);

/// The layer `item` draws in: the page it lies on (an item of a StackView), the popup it lies
/// in, or the window's content. Whatever covers that layer (a page pushed over it, a popup, a
/// dialog's dimming) covers all it holds. Null without a window.
QQuickItem* layerOf(QQuickItem* item);

/// The topmost shown item of the window that takes the pointer (presses or hover) at the scene
/// point `at`, by the order the window draws in: barriers and dimmers of dialogs and sheets
/// included, the overlay itself only while a modal popup makes it block. Null when nothing does.
QQuickItem* pointerTakerAt(const QQuickWindow* window, QPointF at);

/// Whether something drawn over `item` takes the pointer at its centre: true when the item is
/// hidden, or when the topmost taker there is neither the item, nor within it, nor around it.
bool coveredAtCentre(const QQuickItem* item);

} // namespace tavrel::qml
