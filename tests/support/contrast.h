#pragma once

// Readable contrast, as a person sees it: the contrast ratio of two colours (relative
// luminance, 1 to 21), and the colour a shown text really has against what lies under it on
// screen (the filled rectangles below it, blended by their opacity).

#include <QColor>
#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/support/qml_items.h"

namespace tavrel::test {

/// How far a colour is from grey: the spread of its channels.
inline int chroma(const QColor& c)
{
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
}

/// `top` drawn with its alpha over the opaque `under`.
inline QColor blendOver(const QColor& top, const QColor& under)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
                            float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}

inline double relativeLuminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

/// 1 for equal colours, 21 for black on white.
inline double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// What lies under `item`'s middle: every shown rectangle with a fill among its ancestors and
/// among the items drawn before them that cover that point, blended in drawing order over
/// `base` (the window's colour). A rectangle drawn with a gradient counts as its first stop.
inline QColor colourUnder(QQuickItem* item, const QColor& base)
{
    QList<QQuickItem*> chain;
    for (QQuickItem* i = item->parentItem(); i; i = i->parentItem()) chain.prepend(i);
    const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const auto fill = [](QQuickItem* i) -> QColor {
        if (!i->inherits("QQuickRectangle") || !i->isVisible()) return QColor(Qt::transparent);
        QColor c = i->property("color").value<QColor>();
        const QVariant g = i->property("gradient");
        QObject* gradient = g.value<QObject*>();
        if (!gradient) gradient = g.value<QJSValue>().toQObject();
        if (gradient) {
            const auto stops = gradient->findChildren<QObject*>();
            for (QObject* stop : stops)
                if (stop->property("position").toReal() == 0) c = stop->property("color").value<QColor>();
        }
        // Opacity of the rectangle and its ancestors.
        double opacity = 1;
        for (QQuickItem* p = i; p; p = p->parentItem()) opacity *= p->opacity();
        c.setAlphaF(float(c.alphaF() * opacity));
        return c;
    };
    QColor under = base;
    for (int level = 0; level < chain.size(); ++level) {
        QQuickItem* node = chain[level];
        under = blendOver(fill(node), under);
        QQuickItem* next = level + 1 < chain.size() ? chain[level + 1] : item;
        // Siblings drawn before the next one on the way down (in order of z, then of creation).
        QList<QQuickItem*> children = node->childItems();
        std::stable_sort(children.begin(), children.end(),
                         [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
        for (QQuickItem* sibling : children) {
            if (sibling == next) break;
            if (!sibling->isVisible()) continue;
            const QPointF at = sibling->mapFromScene(middle);
            if (at.x() < 0 || at.y() < 0 || at.x() > sibling->width() || at.y() > sibling->height()) continue;
            under = blendOver(fill(sibling), under);
        }
    }
    return under;
}

/// The shown texts inside `root` (whose middle lies inside the window) whose colour, blended
/// by their opacity over what lies under them, has a contrast ratio below `minimum`: each as
/// "text (ratio: colour on colour)".
inline QStringList unreadableTexts(QQuickItem* root, const QColor& base, double minimum)
{
    QStringList out;
    const auto texts = findItems(root, [root](QQuickItem* i) {
        if (!i->inherits("QQuickText") || i->property("text").toString().trimmed().isEmpty()) return false;
        if (!visibleWithin(i, root)) return false;
        const QPointF middle = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
        return i->window() && QRectF(QPointF(0, 0), i->window()->size()).contains(middle);
    });
    for (QQuickItem* text : texts) {
        double opacity = 1;
        for (QQuickItem* p = text; p; p = p->parentItem()) opacity *= p->opacity();
        if (opacity < 0.05) continue;
        const QColor under = colourUnder(text, base);
        QColor colour = text->property("color").value<QColor>();
        colour.setAlphaF(float(colour.alphaF() * opacity));
        const QColor seen = blendOver(colour, under);
        const double ratio = contrastRatio(seen, under);
        if (ratio < minimum)
            out << QStringLiteral("%1 (%2: %3 on %4)")
                       .arg(text->property("text").toString().left(30))
                       .arg(ratio, 0, 'f', 2)
                       .arg(seen.name(), under.name());
    }
    return out;
}

} // namespace tavrel::test
