#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tavrel::widgets {

/// Whether anything shown under `root` draws at the scene point `at`, `except` and all it holds
/// aside: a filled or bordered rectangle, a text, an image, a shape, any item that paints. A
/// transparent rectangle, a plain item, a layout or a loader draws nothing of its own; what a
/// clipping item cuts off, or a hidden or see-through branch holds, is not drawn.
bool drawsAt(const QQuickItem* root, const QQuickItem* except, QPointF at);

/// A modal layer's barrier told from what the layer shows over it. The barrier lies under
/// everything the layer shows and hears every press that nothing shown there takes: those on a
/// card's own fill, its texts, its images, the gaps of its layouts. A click is a tap on the
/// barrier (the way out beside the surface) only where the layer draws nothing over it, where it
/// was pressed and where it was released; a click anywhere on what the surface draws keeps it.
class ModalSurface : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The barrier: it and the layer's surfaces are the children of one item.
    Q_PROPERTY(QQuickItem* barrier READ barrier WRITE setBarrier NOTIFY barrierChanged)
public:
    explicit ModalSurface(QObject* parent = nullptr) : QObject(parent) { }

    QQuickItem* barrier() const { return m_barrier; }
    void setBarrier(QQuickItem* barrier);

    /// Whether the layer draws something over the barrier at `at` (the barrier's coordinates).
    Q_INVOKABLE bool showsAt(QPointF at) const;
    /// A press on the barrier begins at `at` (the barrier's coordinates).
    Q_INVOKABLE void pressed(QPointF at);
    /// The click of that press ends at `at`: true when it is a tap on the barrier, pressed and
    /// released beside everything the layer shows. A click without its press is none.
    Q_INVOKABLE bool tapped(QPointF at);

signals:
    void barrierChanged();

private:
    QPointer<QQuickItem> m_barrier;
    bool m_pressedBeside = false;
};

} // namespace tavrel::widgets
