#pragma once

// Contrast as it is drawn: what a window's rendered image shows of each text and each tab row,
// measured on its pixels (the item tree only says where to look). A text's ink is the pixel of
// its box that stands out most from the colour right around the box; a tab row's lit tab is the
// segment whose fill differs from the row's track.

#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <cmath>
#include <functional>
#include <optional>

#include "tests/support/contrast.h"
#include "tests/support/qml_items.h"

namespace tavrel::test {

/// The colour most pixels of `rect`'s one-pixel outline have (inside `image`); invalid when the
/// outline lies wholly outside.
inline QColor outlineColour(const QImage& image, const QRect& rect)
{
    QHash<QRgb, int> counts;
    const auto take = [&](int x, int y) {
        if (image.rect().contains(x, y)) ++counts[image.pixel(x, y) | 0xFF000000u];
    };
    for (int x = rect.left(); x <= rect.right(); ++x) {
        take(x, rect.top());
        take(x, rect.bottom());
    }
    for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
        take(rect.left(), y);
        take(rect.right(), y);
    }
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) most = it.value(), best = it.key();
    return most ? QColor::fromRgb(best) : QColor();
}

/// The colour most pixels of `rect` have.
inline QColor dominantColour(const QImage& image, const QRect& rect)
{
    QHash<QRgb, int> counts;
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) most = it.value(), best = it.key();
    return QColor::fromRgb(best);
}

/// A text as drawn: the background right around its box, its ink, and their contrast.
struct DrawnInk {
    QColor background;
    QColor ink;
    double ratio = 1;
};

/// Measures the text drawn in `box` (image pixels): the background is the colour of the outline
/// two pixels outside the box, the ink the pixel inside that contrasts most with it.
inline std::optional<DrawnInk> drawnInk(const QImage& image, const QRect& box)
{
    const QRect inside = box & image.rect();
    if (inside.isEmpty()) return std::nullopt;
    DrawnInk out;
    out.background = outlineColour(image, box.adjusted(-2, -2, 2, 2));
    if (!out.background.isValid()) return std::nullopt;
    out.ink = out.background;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            const double r = contrastRatio(c, out.background);
            if (r > out.ratio) out.ratio = r, out.ink = c;
        }
    return out;
}

/// `item`'s box in the image of its window (device pixels of `image`).
inline QRect imageBox(QQuickItem* item, const QRectF& local, const QImage& image)
{
    const double scale = item->window() ? double(image.width()) / item->window()->width() : 1.0;
    const QRectF scene = item->mapRectToScene(local);
    return QRectF(scene.topLeft() * scale, scene.size() * scale).toAlignedRect();
}

/// The part of `item`'s scene rectangle that clipping ancestors and the window leave shown.
inline QRectF shownPart(QQuickItem* item, const QRectF& local)
{
    QRectF shown = item->mapRectToScene(local);
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem())
        if (p->clip()) shown &= p->mapRectToScene(p->boundingRect());
    if (item->window()) shown &= QRectF(QPointF(0, 0), item->window()->size());
    return shown;
}

/// The product of the opacities from `item` up.
inline double shownOpacity(const QQuickItem* item)
{
    double opacity = 1;
    for (const QQuickItem* p = item; p; p = p->parentItem()) opacity *= p->opacity();
    return opacity;
}

/// Every shown, enabled text under `root` whose drawn ink reads below 4.5:1 against the pixels
/// right around it (3:1 for large text: 24 px, or 18.7 px bold), each as
/// "<where>: text (ratio: ink on background)". Texts mostly clipped away, faded out or in a
/// disabled control are left out, and so are texts `beneath` says lie under something drawn over
/// them: what is not shown is left out by how it is shown, never by its ratio. A shown text drawn
/// in its background's colour (no pixel differs) is the worst finding of all, and the ratio is
/// held to as it stands: no allowance for anti-aliasing.
inline QStringList unreadableDrawnTexts(QQuickItem* root, const QImage& image, const QString& where,
                                        const std::function<bool(QQuickItem*)>& beneath = {})
{
    QStringList out;
    const auto texts = findItems(root, [&](QQuickItem* i) {
        const bool text = i->inherits("QQuickText") || i->inherits("QQuickTextEdit") || i->inherits("QQuickTextInput");
        if (!text) return false;
        // What it shows: a rich text's markup alone (an empty body in its styles) shows nothing.
        const QString shows = i->property("text").toString();
        const bool rich = i->property("textFormat").toInt() == Qt::RichText || Qt::mightBeRichText(shows);
        const QString plain = rich ? QTextDocumentFragment::fromHtml(shows).toPlainText() : shows;
        return !plain.trimmed().isEmpty() && visibleWithin(i, root) && i->isEnabled() && !(beneath && beneath(i));
    });
    for (QQuickItem* text : texts) {
        if (shownOpacity(text) < 0.6) continue;
        const QRectF local = text->boundingRect();
        if (local.width() < 2 || local.height() < 2) continue;
        const QRectF whole = text->mapRectToScene(local);
        const QRectF shown = shownPart(text, local);
        if (shown.isEmpty() || shown.width() * shown.height() < 0.8 * whole.width() * whole.height()) continue;
        const auto ink = drawnInk(image, imageBox(text, text->mapRectFromScene(shown), image));
        if (!ink) continue;
        const QFont font = text->property("font").value<QFont>();
        double scale = 1;
        for (QQuickItem* p = text; p; p = p->parentItem()) scale *= p->scale();
        const double px = (font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4 / 3) * scale;
        const bool large = px >= 24 || (px >= 18.6 && font.weight() >= QFont::Bold);
        const double need = large ? 3.0 : 4.5;
        if (ink->ratio < need)
            out << QStringLiteral("%1: \"%2\" (%3 < %4: %5 on %6)")
                       .arg(where, text->property("text").toString().left(30))
                       .arg(ink->ratio, 0, 'f', 2)
                       .arg(need)
                       .arg(ink->ink.name(), ink->background.name());
    }
    return out;
}

/// A tab row as drawn: the lit segment (-1 when none or several are) and how wide its fill is.
struct DrawnTabs {
    int lit = -1;
    /// Pixels of the lit fill along the line just inside the segments' top edge.
    int litWidth = 0;
};

/// A tab row as drawn: the lit segment is the one segment (children named <prefix><index>) whose
/// fill differs from the track around them.
inline DrawnTabs drawnTabs(QQuickItem* row, const QImage& image)
{
    // The track between the row's edge and the segments (inside its border and corners).
    const double corner = row->property("radius").toDouble();
    const QColor track =
        dominantColour(image, imageBox(row, QRectF(corner, 1.5, row->width() - 2 * corner, 1.5), image));
    int lit = -1;
    int found = 0;
    QColor litFill;
    const auto segments = row->childItems();
    int index = 0;
    for (QQuickItem* segment : segments) {
        if (segment->objectName().isEmpty() || segment->objectName() == QLatin1String("tabRowPill")) continue;
        const QColor fill = dominantColour(image, imageBox(segment, segment->boundingRect(), image));
        const int distance = std::abs(fill.red() - track.red()) + std::abs(fill.green() - track.green())
            + std::abs(fill.blue() - track.blue());
        if (distance > 6) {
            lit = index, ++found;
            litFill = fill;
        }
        ++index;
    }
    DrawnTabs out;
    if (found != 1) return out;
    out.lit = lit;
    // The fill's run along a line a few pixels into the row (above the labels).
    const QRect line = imageBox(row, QRectF(0, 6, row->width(), 1), image) & image.rect();
    for (int x = line.left(); x <= line.right(); ++x)
        if ((image.pixel(x, line.top()) | 0xFF000000u) == litFill.rgb()) ++out.litWidth;
    return out;
}

} // namespace tavrel::test
