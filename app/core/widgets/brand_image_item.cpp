#include "app/core/widgets/brand_image_item.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace tavrel::widgets {

QImage tintImage(const QImage& image, const QColor& color)
{
    if (image.isNull() || !color.isValid()) return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

QImage softenLogo(const QImage& image)
{
    if (image.isNull()) return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb px = line[x];
            const double r = qRed(px), g = qGreen(px), b = qBlue(px);
            const auto clamp = [](double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); };
            line[x] =
                qRgba(clamp(0.88189 * r + 0.10728 * g + 0.01083 * b), clamp(0.03189 * r + 0.95728 * g + 0.01083 * b),
                      clamp(0.03189 * r + 0.10728 * g + 0.86083 * b), clamp(0.85 * qAlpha(px)));
        }
    }
    return out;
}

namespace {

QString imagePath(const QString& source)
{
    const QUrl url(source);
    if (url.scheme() == u"qrc") return u':' + url.path();
    if (url.isLocalFile()) return url.toLocalFile();
    return source;
}

} // namespace

bool canReadImage(const QString& source)
{
    return !source.isEmpty() && QImageReader(imagePath(source)).canRead();
}

QImage loadImage(const QString& source, const QSize& size, bool stretch)
{
    if (source.isEmpty() || size.isEmpty()) return {};
    QImageReader reader(imagePath(source));
    const QSize natural = reader.size();
    // Fitted without cropping: the longer side fills the box.
    reader.setScaledSize(natural.isValid() && !stretch ? natural.scaled(size, Qt::KeepAspectRatio) : size);
    return reader.read();
}

BrandImage::BrandImage(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, &BrandImage::refresh);
    connect(this, &QQuickItem::heightChanged, this, &BrandImage::refresh);
}

void BrandImage::paint(QPainter* painter)
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSizeF box = size();
    if (box.isEmpty()) return;
    QImage image = loadImage(m_source, (box * dpr).toSize(), m_stretch);
    QSizeF edge = box;
    bool loaded = !image.isNull();
    if (loaded) {
        if (m_softened) image = softenLogo(image);
        if (m_color.isValid()) image = tintImage(image, m_color);
    } else {
        edge = box * m_fallbackScale;
        image = tintImage(loadImage(m_fallbackSource, (edge * dpr).toSize()), m_fallbackColor);
    }
    if (loaded != m_loaded) {
        m_loaded = loaded;
        QMetaObject::invokeMethod(this, &BrandImage::loadedChanged, Qt::QueuedConnection);
    }
    if (image.isNull()) return;
    image.setDevicePixelRatio(dpr);
    const QSizeF drawn = image.deviceIndependentSize();
    const QPointF at((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(at, drawn), m_radius, m_radius);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setClipPath(clip);
    }
    painter->drawImage(at, image);
}

void BrandImage::refresh()
{
    update();
}

void BrandImage::setSource(const QString& source)
{
    if (source == m_source) return;
    m_source = source;
    // Known at once, so a view can choose its layout before the first paint: from the file's
    // header, not by drawing it (a drawing is read when it is painted; one that turns out
    // unreadable then reports so and the fallback shows).
    const bool loaded = canReadImage(source);
    if (loaded != m_loaded) {
        m_loaded = loaded;
        emit loadedChanged();
    }
    emit sourceChanged();
    update();
}

#define TAVREL_SETTER(Name, member, Type)                                                                              \
    void BrandImage::Name(Type value)                                                                                  \
    {                                                                                                                  \
        if (value == member) return;                                                                                   \
        member = value;                                                                                                \
        emit appearanceChanged();                                                                                      \
        update();                                                                                                      \
    }
TAVREL_SETTER(setColor, m_color, const QColor&)
TAVREL_SETTER(setSoftened, m_softened, bool)
TAVREL_SETTER(setFallbackSource, m_fallbackSource, const QString&)
TAVREL_SETTER(setFallbackColor, m_fallbackColor, const QColor&)
TAVREL_SETTER(setFallbackScale, m_fallbackScale, double)
TAVREL_SETTER(setRadius, m_radius, double)
TAVREL_SETTER(setStretch, m_stretch, bool)
#undef TAVREL_SETTER

} // namespace tavrel::widgets
