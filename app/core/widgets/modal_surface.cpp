#include "modal_surface.h"

#include <QColor>
#include <QJSValue>

#include <algorithm>

namespace tavrel::widgets {

namespace {

/// Whether `item`, one that has contents, puts anything on the screen: a rectangle with neither
/// a fill, a border nor a gradient is only a box for its children.
bool paints(const QQuickItem* item)
{
    if (!item->inherits("QQuickRectangle")) return true;
    if (item->property("color").value<QColor>().alpha() > 0) return true;
    // Its border's pen is made when a page first sets the border (reading it would make one):
    // without one the rectangle has no border.
    const auto parts = item->children();
    if (std::any_of(parts.begin(), parts.end(), [](const QObject* border) {
            return border->inherits("QQuickPen") && border->property("width").toReal() > 0
                && border->property("color").value<QColor>().alpha() > 0;
        }))
        return true;
    const QVariant gradient = item->property("gradient");
    if (gradient.canConvert<QJSValue>()) {
        const QJSValue value = gradient.value<QJSValue>();
        return !value.isUndefined() && !value.isNull();
    }
    return gradient.isValid() && !gradient.isNull();
}

} // namespace

bool drawsAt(const QQuickItem* root, QPointF at)
{
    if (!root || !root->isVisible() || root->opacity() <= 0.0) return false;
    const QPointF local = root->mapFromScene(at);
    const bool within = root->contains(local);
    if (root->clip() && !within) return false;
    if (within && root->flags().testFlag(QQuickItem::ItemHasContents) && paints(root)) return true;
    const auto children = root->childItems();
    return std::any_of(children.begin(), children.end(), [&](const QQuickItem* child) { return drawsAt(child, at); });
}

void ModalSurface::setContent(QQuickItem* content)
{
    if (m_content == content) return;
    m_content = content;
    m_pressedBeside = false;
    emit contentChanged();
}

bool ModalSurface::showsAt(QPointF at) const
{
    return m_content && drawsAt(m_content, m_content->mapToScene(at));
}

void ModalSurface::pressed(QPointF at)
{
    m_pressedBeside = !showsAt(at);
}

bool ModalSurface::tapped(QPointF at)
{
    const bool beside = m_pressedBeside && !showsAt(at);
    m_pressedBeside = false;
    return beside;
}

} // namespace tavrel::widgets
