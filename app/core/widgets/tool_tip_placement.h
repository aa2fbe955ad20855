#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace tavrel::widgets {

/// Decides where `AppToolTip` draws and whether it may show. The tooltip belongs to the layer
/// its target lies in (the page, the popup, the window's content) and draws just above the
/// branch of that layer that holds the target: a page pushed over it, a popup, a dialog's
/// dimming or a sheet over the page covers it as it covers the target, and it leaves with its
/// page. While wanted it shows only as long as nothing that takes the pointer lies over the
/// target's centre (a barrier of the page's own dialog, say), checked with every frame.
class ToolTipPlacement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The item the tooltip explains.
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
    /// Whether the owner wants the tooltip now (the pointer rests on the target).
    Q_PROPERTY(bool wanted READ wanted WRITE setWanted NOTIFY wantedChanged)
    /// The layer to draw in; null until first wanted.
    Q_PROPERTY(QQuickItem* layer READ layer NOTIFY layerChanged)
    /// The z to draw at in that layer: just above the target's branch.
    Q_PROPERTY(qreal z READ z NOTIFY layerChanged)
    /// True while wanted and nothing covers the target.
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
public:
    explicit ToolTipPlacement(QObject* parent = nullptr);

    QQuickItem* target() const { return m_target; }
    void setTarget(QQuickItem* target);
    bool wanted() const { return m_wanted; }
    void setWanted(bool wanted);
    QQuickItem* layer() const { return m_layer; }
    qreal z() const { return m_z; }
    bool showing() const { return m_showing; }

signals:
    void targetChanged();
    void wantedChanged();
    void layerChanged();
    void showingChanged();

private:
    void place();
    void check();
    void follow(QQuickWindow* window);

    QPointer<QQuickItem> m_target;
    QPointer<QQuickItem> m_layer;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_frames;
    qreal m_z = 0;
    bool m_wanted = false;
    bool m_showing = false;
};

} // namespace tavrel::widgets
