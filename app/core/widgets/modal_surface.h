#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tavrel::widgets {

/// Whether anything shown at or under `root` draws at the scene point `at`: a filled or bordered
/// rectangle, a text, an image, a shape, any item that paints. A transparent rectangle, a plain
/// item, a layout, a loader or a catcher draws nothing of its own; what a clipping item cuts off,
/// or a hidden or see-through branch holds, is not drawn.
bool drawsAt(const QQuickItem* root, QPointF at);

/// A modal layer's barrier told from what the layer shows over it. The barrier lies under
/// everything the layer shows and hears every press that nothing shown there takes: those on a
/// card's own fill, its texts, its images, the gaps of its layouts. A click is a tap on the
/// barrier (the way out beside the surface) only where the layer draws nothing over it, where it
/// was pressed and where it was released; a click anywhere on what the surface draws keeps it.
class ModalSurface : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The item that holds all the layer shows, its barrier among it (which draws nothing); the
    /// barrier fills it, so the barrier's points are its points.
    Q_PROPERTY(QQuickItem* content READ content WRITE setContent NOTIFY contentChanged)
public:
    explicit ModalSurface(QObject* parent = nullptr) : QObject(parent) { }

    QQuickItem* content() const { return m_content; }
    void setContent(QQuickItem* content);

    /// Whether the layer draws something at `at` (the content's coordinates).
    Q_INVOKABLE bool showsAt(QPointF at) const;
    /// A press on the barrier begins at `at` (the content's coordinates).
    Q_INVOKABLE void pressed(QPointF at);
    /// The click of that press ends at `at`: true when it is a tap on the barrier, pressed and
    /// released beside everything the layer shows. A click without its press is none.
    Q_INVOKABLE bool tapped(QPointF at);

signals:
    void contentChanged();

private:
    QPointer<QQuickItem> m_content;
    bool m_pressedBeside = false;
};

} // namespace tavrel::widgets
