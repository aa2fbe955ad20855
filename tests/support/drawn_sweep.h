#pragma once

// What the drawn-screens sweeps (a page drawn offscreen, the real program's window) do on each
// screen they show: wait until the drawing has come to rest, measure every shown text against
// the pixels right around it and every tab row's lit tab against the pane shown, open each popup
// a page declares, and report every finding.

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

#include "tests/support/rendered_contrast.h"

namespace tavrel::test {

/// The window's image once two frames in a row are alike (colour animations have ended), or
/// the last one after a while (a page that animates for ever).
inline QImage settledImage(QQuickWindow& window)
{
    QImage last = window.grabWindow();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500) {
        // Frames drive the animations (a theme's blend, colour behaviours): ask for one.
        window.update();
        QTest::qWait(40);
        QImage next = window.grabWindow();
        if (next == last) return next;
        last = std::move(next);
    }
    return last;
}

/// The pane shown beside a tab row: the current index of the first stack of panes after it
/// among its siblings; the row's own choice where its page has no such stack.
inline int shownPane(QQuickItem* row)
{
    bool after = false;
    if (QQuickItem* parent = row->parentItem())
        for (QQuickItem* sibling : parent->childItems()) {
            if (sibling == row) after = true;
            else if (after && sibling->inherits("QQuickStackLayout")) return sibling->property("currentIndex").toInt();
        }
    return row->property("current").toInt();
}

/// The popups `page` declares (sheets, dialogs, drawers), each as its own window layer.
inline QList<QObject*> popupsOf(QObject* page)
{
    QList<QObject*> out;
    for (QObject* o : page->findChildren<QObject*>())
        if (o->inherits("QQuickPopup")) out << o;
    return out;
}

/// A QML type's name without the engine's numbering.
inline QString typeName(const QMetaObject* meta)
{
    return QString::fromLatin1(meta->className()).remove(QRegularExpression(QStringLiteral("_QMLTYPE_\\d+$")));
}

/// Whether `object` is a `type` (its QML type or one it is built on).
inline bool isA(const QObject* object, const QString& type)
{
    for (const QMetaObject* m = object->metaObject(); m; m = m->superClass())
        if (typeName(m) == type) return true;
    return false;
}

/// A popup's name: its object name, else its QML type's.
inline QString popupName(QObject* popup)
{
    return popup->objectName().isEmpty() ? typeName(popup->metaObject()) : popup->objectName();
}

/// The item a popup draws in: the window-level item that holds its content.
inline QQuickItem* popupLayer(QObject* popup)
{
    auto* content = popup->property("contentItem").value<QQuickItem*>();
    QQuickItem* layer = content;
    while (layer && layer->parentItem() && !layer->parentItem()->inherits("QQuickOverlay")) layer = layer->parentItem();
    return layer;
}

/// Opens `popup`, hands its layer to `check` once it is open, and closes it again; false when
/// it did not open or did not close.
template <class Check>
bool withPopupOpen(QObject* popup, Check check)
{
    QMetaObject::invokeMethod(popup, "open");
    const bool opened = QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }, 3000);
    if (opened)
        if (QQuickItem* layer = popupLayer(popup)) check(layer);
    QMetaObject::invokeMethod(popup, "close");
    const bool closed = QTest::qWaitFor([popup] { return !popup->property("visible").toBool(); }, 3000);
    return opened && closed;
}

/// A row of tabs: the program's tab row, or any row of the toolkit's tab buttons (a page that
/// draws its tabs so is measured as well).
inline bool isTabRow(const QQuickItem* item)
{
    if (item->objectName() == QLatin1String("tabRow")) return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), [](QQuickItem* c) { return c->inherits("QQuickTabButton"); });
}

/// Whether an item of `window` lies beneath a popup's barrier (the dimming over the whole window
/// that a modal popup lays in the window's overlay): a page under an open dialog is not read.
inline std::function<bool(QQuickItem*)> beneathABarrier(QQuickWindow* window)
{
    QQuickItem* overlay = nullptr;
    if (window)
        for (QQuickItem* child : window->contentItem()->childItems())
            if (child->inherits("QQuickOverlay")) overlay = child;
    if (!overlay) return {};
    const auto children = overlay->childItems();
    const bool barrier = std::any_of(children.begin(), children.end(), [&](QQuickItem* c) {
        return c->isVisible() && c->opacity() > 0 && c->width() >= window->width() && c->height() >= window->height()
            && !QString::fromLatin1(c->metaObject()->className()).startsWith("ToastOverlay");
    });
    if (!barrier) return {};
    return [overlay](QQuickItem* item) {
        for (QQuickItem* i = item; i; i = i->parentItem())
            if (i == overlay) return false;
        return true;
    };
}

/// The findings of one sweep: unreadable texts and tab rows lit elsewhere than their pane.
class DrawnFindings {
public:
    /// Records each unreadable text under `root` in `image` and each tab row lit elsewhere than
    /// its shown pane, or squeezed into a corner of its row.
    void check(QQuickItem* root, const QImage& image, const QString& where)
    {
        m_findings << unreadableDrawnTexts(root, image, where, beneathABarrier(root->window()));
        const auto rows = findItems(root, [root](QQuickItem* i) { return isTabRow(i) && visibleWithin(i, root); });
        for (QQuickItem* row : rows) {
            const DrawnTabs tabs = drawnTabs(row, image);
            const int shown = shownPane(row);
            const QString labels = row->property("labels").toStringList().join('|');
            const auto segments = row->childItems();
            const auto count = std::count_if(segments.begin(), segments.end(), [](QQuickItem* s) {
                return !s->objectName().isEmpty() && s->objectName() != QLatin1String("tabRowPill");
            });
            if (tabs.lit != shown)
                m_findings << QStringLiteral("%1: tab row %2 lit %3 by its pixels, pane %4 shown")
                                  .arg(where, labels)
                                  .arg(tabs.lit)
                                  .arg(shown);
            // Each tab takes its share of a row across the window, not a squeezed corner of it.
            const double share = double(image.width()) / 2 / std::max<qsizetype>(1, count);
            if (tabs.lit >= 0 && tabs.litWidth < 0.6 * share)
                m_findings << QStringLiteral("%1: tab row %2 draws its lit tab %3 px wide")
                                  .arg(where, labels)
                                  .arg(tabs.litWidth);
        }
    }
    /// Records a finding of the sweep's own (a page that could not be shown).
    void add(const QString& finding) { m_findings << finding; }
    void clear() { m_findings.clear(); }

    /// Prints how long the sweep took and every finding; each one is a fault.
    QStringList report(const char* what, const QElapsedTimer& clock) const
    {
        qInfo("%s swept in %lld ms", what, qint64(clock.elapsed()));
        for (const QString& finding : m_findings) qWarning("%s", qPrintable(finding));
        return m_findings;
    }

private:
    QStringList m_findings;
};

} // namespace tavrel::test
