#pragma once

// What the drawn-screens sweeps measure of a screen beside its texts: the parts a user must see
// to use a control or read a chart, each at 3:1 against what it lies on, on the window's pixels.
// Sliders (the toolkit's), the drawn selection marks of option lists (`SelectionMark`) and every
// chart that declares its marks (a `marks` list: each mark's box and the boxes of what lies
// around it, in the chart's coordinates) are found in the item tree; their colours are read off
// the image. A chart's labels stand apart from each other inside the chart, and its value labels
// read differently.

#include <QImage>
#include <QJSValue>
#include <QQuickItem>
#include <QSet>
#include <QStringList>
#include <array>
#include <functional>
#include <map>

#include "tests/support/contrast.h"
#include "tests/support/qml_items.h"
#include "tests/support/rendered_contrast.h"

namespace tavrel::test {

/// Below this a control's part or a chart's mark is not told from what lies around it.
constexpr double kGraphicRatio = 3.0;

/// A QML value (a JS object or a map) as a map.
inline QVariantMap asMap(const QVariant& v)
{
    return v.canConvert<QJSValue>() ? v.value<QJSValue>().toVariant().toMap() : v.toMap();
}

/// A QML list value as a list.
inline QVariantList asList(const QVariant& v)
{
    return v.canConvert<QJSValue>() ? v.value<QJSValue>().toVariant().toList() : v.toList();
}

/// A {x, y, width, height} map as a rectangle.
inline QRectF asRect(const QVariant& v)
{
    const QVariantMap m = asMap(v);
    return {m.value(QStringLiteral("x")).toDouble(), m.value(QStringLiteral("y")).toDouble(),
            m.value(QStringLiteral("width")).toDouble(), m.value(QStringLiteral("height")).toDouble()};
}

/// The contrast of the most standing-out pixel of `box` against `ground`.
inline double standOut(const QImage& image, const QRect& box, const QColor& ground)
{
    double best = 1;
    const QRect r = box & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best, contrastRatio(QColor::fromRgb(image.pixel(x, y)), ground));
    return best;
}

/// Whether `item` is shown under `root` at all: visible, not faded out, mostly in view.
inline bool shownWithin(QQuickItem* item, QQuickItem* root)
{
    if (!visibleWithin(item, root) || shownOpacity(item) < 0.6 || item->width() < 2 || item->height() < 2) return false;
    const QRectF whole = item->mapRectToScene(item->boundingRect());
    const QRectF shown = shownPart(item, item->boundingRect());
    return !shown.isEmpty() && shown.width() * shown.height() >= 0.8 * whole.width() * whole.height();
}

/// Each slider under `root` whose knob or track does not stand out: the lit and the unlit track
/// at 3:1 on what lies around the control, the knob (its most standing-out pixel) at 3:1 on that
/// and on the unlit track.
inline QStringList faintSliders(QQuickItem* root, const QImage& image, const QString& where,
                                const std::function<bool(QQuickItem*)>& beneath)
{
    QStringList out;
    for (QQuickItem* s : findItems(root, [root](QQuickItem* i) { return i->inherits("QQuickSlider"); })) {
        if (!s->isEnabled() || !shownWithin(s, root) || (beneath && beneath(s))) continue;
        auto* track = s->property("background").value<QQuickItem*>();
        auto* knob = s->property("handle").value<QQuickItem*>();
        if (!track || !knob) continue;
        const QString what = where + QStringLiteral(": slider ") + s->objectName();
        const QColor ground = outlineColour(image, imageBox(s, s->boundingRect(), image).adjusted(-2, -2, 2, 2));
        // The track's colour a little way along from its ends, on each side of the knob.
        const QRectF knobBox = track->mapRectFromItem(knob, knob->boundingRect());
        const double mid = track->height() / 2;
        const auto spot = [&](double x) {
            return dominantColour(image, imageBox(track, QRectF(x - 1, mid - 0.5, 2, 1), image));
        };
        const double litEnd = knobBox.left() - 3, unlitStart = knobBox.right() + 3;
        std::optional<QColor> unlit;
        if (unlitStart + 4 < track->width()) unlit = spot((unlitStart + track->width()) / 2);
        if (litEnd > 4) {
            const QColor lit = spot(litEnd / 2);
            if (contrastRatio(lit, ground) < kGraphicRatio)
                out << QStringLiteral("%1 lit track %2 on %3 %4:1 < 3")
                           .arg(what, lit.name(), ground.name())
                           .arg(contrastRatio(lit, ground), 0, 'f', 2);
        }
        if (unlit && contrastRatio(*unlit, ground) < kGraphicRatio)
            out << QStringLiteral("%1 unlit track %2 on %3 %4:1 < 3")
                       .arg(what, unlit->name(), ground.name())
                       .arg(contrastRatio(*unlit, ground), 0, 'f', 2);
        const QRect knobPixels = imageBox(knob, knob->boundingRect(), image);
        for (const auto& [name, colour] : {std::pair{QStringLiteral("ground"), ground},
                                           std::pair{QStringLiteral("unlit track"), unlit.value_or(ground)}}) {
            const double ratio = standOut(image, knobPixels, colour);
            if (ratio < kGraphicRatio)
                out << QStringLiteral("%1 knob on its %2 %3 %4:1 < 3")
                           .arg(what, name, colour.name())
                           .arg(ratio, 0, 'f', 2);
        }
    }
    return out;
}

/// Each drawn selection mark under `root` (a ring, filled and ticked when chosen) whose most
/// standing-out pixel reads below 3:1 against what lies right around it.
inline QStringList faintSelectionMarks(QQuickItem* root, const QImage& image, const QString& where,
                                       const std::function<bool(QQuickItem*)>& beneath)
{
    QStringList out;
    const auto isMark = [](QQuickItem* i) {
        for (const QMetaObject* m = i->metaObject(); m; m = m->superClass())
            if (QLatin1String(m->className()).startsWith(QLatin1String("SelectionMark_QMLTYPE_"))) return true;
        return false;
    };
    for (QQuickItem* m : findItems(root, isMark)) {
        if (!shownWithin(m, root) || (beneath && beneath(m))) continue;
        const QRect box = imageBox(m, m->boundingRect(), image);
        const QColor ground = outlineColour(image, box.adjusted(-2, -2, 2, 2));
        const double ratio = standOut(image, box, ground);
        if (ratio < kGraphicRatio)
            out << QStringLiteral("%1: selection mark %2, %3, on %4 %5:1 < 3")
                       .arg(where, m->objectName(),
                            m->property("selected").toBool() ? QStringLiteral("chosen") : QStringLiteral("not chosen"),
                            ground.name())
                       .arg(ratio, 0, 'f', 2);
    }
    return out;
}

/// The charts under `root` that declare their marks.
inline QList<QQuickItem*> markedCharts(QQuickItem* root)
{
    return findItems(
        root, [root](QQuickItem* i) { return i->metaObject()->indexOfProperty("marks") >= 0 && shownWithin(i, root); });
}

/// The box a text's letters take (its painted width at its alignment), in scene coordinates.
inline QRectF textInkBox(QQuickItem* text)
{
    const double w = text->property("contentWidth").toDouble(), h = text->property("contentHeight").toDouble();
    const int align = text->property("horizontalAlignment").toInt();
    const double x = align & Qt::AlignRight ? text->width() - w
        : align & Qt::AlignHCenter          ? (text->width() - w) / 2
                                            : 0;
    return text->mapRectToScene(QRectF(x, 0, std::min(w, text->width() > 0 ? text->width() : w), h));
}

/// Each mark of each chart under `root` whose colour (the most common of its box) reads below
/// 3:1 against the colour of any box it declares it lies on. A chart that draws nothing it
/// declares is left to its own tests.
inline QStringList faintChartMarks(QQuickItem* root, const QImage& image, const QString& where,
                                   const std::function<bool(QQuickItem*)>& beneath)
{
    QStringList out;
    for (QQuickItem* chart : markedCharts(root)) {
        if (beneath && beneath(chart)) continue;
        const QRectF shown = shownPart(chart, chart->boundingRect());
        // Many marks lie on one ground (a line's points on its plot): each box is read once.
        std::map<std::array<int, 4>, QColor> grounds;
        const auto groundOf = [&](const QRect& box) {
            const std::array<int, 4> key{box.x(), box.y(), box.width(), box.height()};
            auto it = grounds.find(key);
            if (it == grounds.end()) it = grounds.emplace(key, dominantColour(image, box)).first;
            return it->second;
        };
        QSet<QRgb> markColours;
        for (const QVariant& v : asList(chart->property("marks"))) {
            const QVariantMap mark = asMap(v);
            const QRectF box = asRect(mark.value(QStringLiteral("box")));
            if (!shown.contains(chart->mapRectToScene(box))) continue;
            const QColor colour = dominantColour(image, imageBox(chart, box, image));
            markColours.insert(colour.rgb());
            for (const QVariant& g : asList(mark.value(QStringLiteral("on")))) {
                const QRectF on = asRect(g);
                if (!shown.contains(chart->mapRectToScene(on))) continue;
                const QColor ground = groundOf(imageBox(chart, on, image));
                const double ratio = contrastRatio(colour, ground);
                if (ratio < kGraphicRatio)
                    out << QStringLiteral("%1: %2 %3 %4 on %5 %6:1 < 3")
                               .arg(where, chart->objectName(), mark.value(QStringLiteral("name")).toString(),
                                    colour.name(), ground.name())
                               .arg(ratio, 0, 'f', 2);
            }
        }
        // A label keeps clear of the marks: no pixel of a mark's own colour within a pixel of
        // its letters (a legend touching its ring).
        const auto labels = findItems(chart, [chart](QQuickItem* i) {
            return i->inherits("QQuickText") && !i->property("text").toString().trimmed().isEmpty()
                && visibleWithin(i, chart);
        });
        for (QQuickItem* label : labels) {
            const QRectF ink = textInkBox(label);
            const double scale = double(image.width()) / chart->window()->width();
            const QRect box =
                QRectF(ink.topLeft() * scale, ink.size() * scale).toAlignedRect().adjusted(-1, -1, 1, 1) & image.rect();
            bool touches = false;
            for (int y = box.top(); y <= box.bottom() && !touches; ++y)
                for (int x = box.left(); x <= box.right() && !touches; ++x)
                    touches = markColours.contains(image.pixel(x, y) | 0xFF000000u);
            if (touches)
                out << QStringLiteral("%1: %2 label \"%3\" touches a mark")
                           .arg(where, chart->objectName(), label->property("text").toString());
        }
    }
    return out;
}

/// "x,y wxh" of a scene box.
inline QString boxText(const QRectF& r)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(r.x(), 0, 'f', 1)
        .arg(r.y(), 0, 'f', 1)
        .arg(r.width(), 0, 'f', 1)
        .arg(r.height(), 0, 'f', 1);
}

/// Each chart under `root` whose labels touch one another or reach out of the chart, and each
/// whose value labels (those the chart lists as `valueLabels`) read alike.
inline QStringList crowdedChartLabels(QQuickItem* root, const QString& where)
{
    QStringList out;
    for (QQuickItem* chart : markedCharts(root)) {
        const QRectF bounds = chart->mapRectToScene(chart->boundingRect()).adjusted(-0.5, -0.5, 0.5, 0.5);
        QList<QQuickItem*> texts = findItems(chart, [chart](QQuickItem* i) {
            return i->inherits("QQuickText") && !i->property("text").toString().trimmed().isEmpty()
                && visibleWithin(i, chart);
        });
        for (int a = 0; a < texts.size(); ++a) {
            const QRectF box = textInkBox(texts[a]);
            if (!bounds.contains(box))
                out << QStringLiteral("%1: %2 label \"%3\" reaches out of the chart")
                           .arg(where, chart->objectName(), texts[a]->property("text").toString());
            for (int b = a + 1; b < texts.size(); ++b)
                if (const QRectF other = textInkBox(texts[b]); box.intersects(other))
                    out << QStringLiteral("%1: %2 labels \"%3\" (%5) and \"%4\" (%6) overlap")
                               .arg(where, chart->objectName(), texts[a]->property("text").toString(),
                                    texts[b]->property("text").toString(), boxText(box), boxText(other));
        }
        QSet<QString> seen;
        for (const QVariant& label : asList(chart->property("valueLabels"))) {
            const QString text = asMap(label).value(QStringLiteral("text")).toString();
            if (seen.contains(text))
                out << QStringLiteral("%1: %2 value label \"%3\" stands twice").arg(where, chart->objectName(), text);
            seen.insert(text);
        }
    }
    return out;
}

/// Every finding of this file on one screen.
inline QStringList faintGraphics(QQuickItem* root, const QImage& image, const QString& where,
                                 const std::function<bool(QQuickItem*)>& beneath)
{
    return faintSliders(root, image, where, beneath) + faintSelectionMarks(root, image, where, beneath)
        + faintChartMarks(root, image, where, beneath) + crowdedChartLabels(root, where);
}

} // namespace tavrel::test
