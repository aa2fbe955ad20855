#include "page_cover.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

#include "app/core/widgets/brand_dialogs.h"

namespace tavrel::qml {

bool popupCovers(const QQuickItem* item)
{
    const QQuickWindow* window = item ? item->window() : nullptr;
    if (!window) return false;
    // An open popup puts its own item into the window's overlay; that item's QObject parent is
    // the popup. Other overlay children (dimmers, the toasts) say nothing by themselves.
    for (const QQuickItem* root : {window->contentItem(), window->contentItem()->parentItem()}) {
        if (!root) continue;
        const auto children = root->childItems();
        for (const QQuickItem* overlay : children) {
            if (!overlay->inherits("QQuickOverlay")) continue;
            const auto layers = overlay->childItems();
            for (const QQuickItem* layer : layers) {
                const QObject* popup = layer->parent();
                if (!layer->isVisible() || !popup || !popup->inherits("QQuickPopup")) continue;
                if (popup->inherits("QQuickToolTip")) continue;
                return true;
            }
        }
    }
    return false;
}

bool pageCovered(const QQuickItem* page, bool routeOnTop, bool ownLayersOpen)
{
    if (!routeOnTop || ownLayersOpen) return true;
    if (!widgets::BrandDialogs::instance().current().isEmpty()) return true;
    return popupCovers(page);
}

QQuickItem* layerOf(QQuickItem* item)
{
    const QQuickWindow* window = item ? item->window() : nullptr;
    if (!window) return nullptr;
    for (QQuickItem* i = item; i; i = i->parentItem()) {
        QQuickItem* above = i->parentItem();
        if (!above || above == window->contentItem() || above->inherits("QQuickStackView")
            || above->inherits("QQuickOverlay"))
            return i;
    }
    return nullptr;
}

namespace {

/// An open popup that keeps the pointer from everything beneath it.
bool blocksBeneath(const QQuickItem* overlayChild)
{
    const QObject* popup = overlayChild->parent();
    return overlayChild->isVisible() && popup && popup->inherits("QQuickPopup") && popup->property("modal").toBool();
}

QQuickItem* takerIn(QQuickItem* item, QPointF at)
{
    if (!item->isVisible() || item->opacity() <= 0.0) return nullptr;
    const QPointF local = item->mapFromScene(at);
    if (item->clip() && !item->contains(local)) return nullptr;
    // Drawn last is on top: by z, and among equal z by the order of the children.
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    const bool overlay = item->inherits("QQuickOverlay");
    for (auto child = children.crbegin(); child != children.crend(); ++child) {
        if (QQuickItem* hit = takerIn(*child, at)) return hit;
        if (overlay && blocksBeneath(*child)) return item;
    }
    // The overlay takes nothing of its own while no modal popup is open; it lets it through.
    if (overlay || !item->isEnabled()) return nullptr;
    const bool takes = item->acceptedMouseButtons() != Qt::NoButton || item->acceptHoverEvents();
    return takes && item->contains(local) ? item : nullptr;
}

} // namespace

QQuickItem* pointerTakerAt(const QQuickWindow* window, QPointF at)
{
    if (!window) return nullptr;
    QQuickItem* content = window->contentItem();
    QQuickItem* root = content->parentItem() ? content->parentItem() : content;
    return takerIn(root, at);
}

bool coveredAtCentre(const QQuickItem* item)
{
    if (!item || !item->window()) return true;
    for (const QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0.0) return true;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QQuickItem* taker = pointerTakerAt(item->window(), centre);
    if (!taker) return false;
    return taker != item && !item->isAncestorOf(taker) && !taker->isAncestorOf(item);
}

} // namespace tavrel::qml
