#pragma once

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavrel::widgets {

/// One line of text filled with a two-colour gradient, top to bottom (`vertical`) or left to
/// right, over the text's own box. Painted, so it needs no shader effects and looks the same
/// on every renderer. Its implicit size is the text's.
class GradientText : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(bool vertical READ vertical WRITE setVertical NOTIFY appearanceChanged)
    Q_PROPERTY(QColor from READ from WRITE setFrom NOTIFY appearanceChanged)
    Q_PROPERTY(QColor to READ to WRITE setTo NOTIFY appearanceChanged)
public:
    explicit GradientText(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    QString text() const { return m_text; }
    void setText(const QString& text);
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    bool vertical() const { return m_vertical; }
    void setVertical(bool vertical);
    QColor from() const { return m_from; }
    void setFrom(const QColor& color);
    QColor to() const { return m_to; }
    void setTo(const QColor& color);

signals:
    void textChanged();
    void fontChanged();
    void appearanceChanged();

protected:
    void componentComplete() override;

private:
    void relayout();

    QString m_text;
    QFont m_font;
    bool m_vertical = true;
    QColor m_from = Qt::white;
    QColor m_to = Qt::white;
};

} // namespace tavrel::widgets
