#include "app/core/widgets/gradient_text.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <cmath>

namespace tavrel::widgets {

GradientText::GradientText(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &GradientText::appearanceChanged, this, [this] { update(); });
}

void GradientText::setText(const QString& text)
{
    if (text == m_text) return;
    m_text = text;
    relayout();
    emit textChanged();
}

void GradientText::setFont(const QFont& font)
{
    if (font == m_font) return;
    m_font = font;
    relayout();
    emit fontChanged();
}

void GradientText::setVertical(bool vertical)
{
    if (vertical == m_vertical) return;
    m_vertical = vertical;
    emit appearanceChanged();
}

void GradientText::setFrom(const QColor& color)
{
    if (color == m_from) return;
    m_from = color;
    emit appearanceChanged();
}

void GradientText::setTo(const QColor& color)
{
    if (color == m_to) return;
    m_to = color;
    emit appearanceChanged();
}

void GradientText::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    relayout();
}

void GradientText::relayout()
{
    // A page sets the font one part at a time (size, then weight, ...): measured once it is
    // complete, not with each part, which would load a font for every combination on the way.
    if (!isComponentComplete()) return;
    const QFontMetricsF metrics(m_font);
    // Whole pixels, rounded up, so the last glyph's edge is never cut off.
    setImplicitSize(std::ceil(metrics.horizontalAdvance(m_text)), std::ceil(metrics.height()));
    update();
}

void GradientText::paint(QPainter* painter)
{
    if (m_text.isEmpty()) return;
    const QRectF box = boundingRect();
    QLinearGradient gradient(box.topLeft(), m_vertical ? box.bottomLeft() : box.topRight());
    gradient.setColorAt(0, m_from);
    gradient.setColorAt(1, m_to);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(m_font);
    painter->setPen(QPen(QBrush(gradient), 1));
    painter->drawText(QPointF(0, QFontMetricsF(m_font).ascent()), m_text);
}

} // namespace tavrel::widgets
