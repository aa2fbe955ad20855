#include "tool_tip_placement.h"

#include "app/core/qml/page_cover.h"

namespace tavrel::widgets {

ToolTipPlacement::ToolTipPlacement(QObject* parent) : QObject(parent)
{ }

void ToolTipPlacement::setTarget(QQuickItem* target)
{
    if (m_target == target) return;
    if (m_target) disconnect(m_target.data(), nullptr, this, nullptr);
    m_target = target;
    if (m_target) connect(m_target.data(), &QQuickItem::windowChanged, this, [this] { check(); });
    emit targetChanged();
    check();
}

void ToolTipPlacement::setWanted(bool wanted)
{
    if (m_wanted == wanted) return;
    m_wanted = wanted;
    emit wantedChanged();
    check();
}

void ToolTipPlacement::place()
{
    QQuickItem* layer = qml::layerOf(m_target);
    qreal z = 0;
    // The layer's child that holds the target: the tooltip draws right above that branch, so
    // what the layer draws above the branch (a dialog of the page, its dimming) stays above it.
    for (QQuickItem* i = m_target; layer && i && i != layer; i = i->parentItem())
        if (i->parentItem() == layer) z = i->z() + 0.5;
    if (layer == m_layer && z == m_z) return;
    m_layer = layer;
    m_z = z;
    emit layerChanged();
}

void ToolTipPlacement::follow(QQuickWindow* window)
{
    if (window == m_window) return;
    disconnect(m_frames);
    m_window = window;
    // Each frame may have opened or closed something over the target.
    if (window) m_frames = connect(window, &QQuickWindow::afterAnimating, this, [this] { check(); });
}

void ToolTipPlacement::check()
{
    const bool active = m_wanted && m_target && m_target->window();
    follow(active ? m_target->window() : nullptr);
    if (active) place();
    const bool showing = active && m_layer && !qml::coveredAtCentre(m_target);
    if (showing == m_showing) return;
    m_showing = showing;
    emit showingChanged();
}

} // namespace tavrel::widgets
