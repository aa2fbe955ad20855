#include "page_cover.h"

#include <QQuickItem>
#include <QQuickWindow>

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

} // namespace tavrel::qml
