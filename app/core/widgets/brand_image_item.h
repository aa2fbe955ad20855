#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrel::widgets {

/// Paints every drawn pixel of `image` in `color`, keeping its coverage and transparency.
QImage tintImage(const QImage& image, const QColor& color);
/// The light theme's softened logo: 85 % of the saturation and 85 % of the opacity.
QImage softenLogo(const QImage& image);
/// Reads an image (SVG included) from a path, a "qrc:" or "file:" URL, drawn at `size` pixels;
/// a null image when it cannot be read.
QImage loadImage(const QString& source, const QSize& size, bool stretch = false);
/// Whether `source` names an image in a format that can be read, judged from its header
/// without drawing it.
bool canReadImage(const QString& source);

/// An image (our SVG assets, flags) drawn into its box without cropping, optionally tinted in
/// one flat colour or softened like the light theme's logo. When the source cannot be read it
/// draws `fallbackSource` instead (the paw), at `fallbackScale` of its box in `fallbackColor`.
class BrandImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    /// What to draw: a path or a "qrc:"/"file:" URL.
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    /// One flat colour for every drawn pixel; invalid (the default) keeps the image's own.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY appearanceChanged)
    /// Draws the light theme's softened logo.
    Q_PROPERTY(bool softened READ softened WRITE setSoftened NOTIFY appearanceChanged)
    /// Drawn in the source's place when that cannot be read (empty: nothing).
    Q_PROPERTY(QString fallbackSource READ fallbackSource WRITE setFallbackSource NOTIFY appearanceChanged)
    /// Colour of the fallback.
    Q_PROPERTY(QColor fallbackColor READ fallbackColor WRITE setFallbackColor NOTIFY appearanceChanged)
    /// Edge of the fallback as a share of the box.
    Q_PROPERTY(double fallbackScale READ fallbackScale WRITE setFallbackScale NOTIFY appearanceChanged)
    /// Fills the box, ignoring the image's proportions (flags), instead of fitting inside it.
    Q_PROPERTY(bool stretch READ stretch WRITE setStretch NOTIFY appearanceChanged)
    /// Corner radius the drawing is clipped to.
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY appearanceChanged)
    /// False when the source could not be read and the fallback shows.
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
public:
    explicit BrandImage(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    QString source() const { return m_source; }
    void setSource(const QString& source);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool softened() const { return m_softened; }
    void setSoftened(bool softened);
    QString fallbackSource() const { return m_fallbackSource; }
    void setFallbackSource(const QString& source);
    QColor fallbackColor() const { return m_fallbackColor; }
    void setFallbackColor(const QColor& color);
    double fallbackScale() const { return m_fallbackScale; }
    void setFallbackScale(double scale);
    bool stretch() const { return m_stretch; }
    void setStretch(bool stretch);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    bool loaded() const { return m_loaded; }

signals:
    void sourceChanged();
    void appearanceChanged();
    void loadedChanged();

private:
    void refresh();

    QString m_source;
    QColor m_color;
    bool m_softened = false;
    QString m_fallbackSource;
    QColor m_fallbackColor;
    double m_fallbackScale = 0.62;
    double m_radius = 0;
    bool m_stretch = false;
    bool m_loaded = false;
};

} // namespace tavrel::widgets
