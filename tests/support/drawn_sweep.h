#pragma once

// What the drawn-screens sweeps (a page drawn offscreen, the real program's window) do on each
// screen they show: wait until the drawing has come to rest, measure every shown text against
// the pixels right around it, every tab row's lit tab against the pane shown and the graphics a
// user must see (drawn_graphics.h), open each popup a page declares, and report every finding.

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QHash>
#include <QTest>

#include <algorithm>

#include "tests/support/drawn_graphics.h"
#include "tests/support/rendered_contrast.h"

namespace tavrel::test {

/// The window's image once two frames in a row are alike (colour animations have ended), or
/// the last one after a while (a page that animates for ever).
inline QImage settledImage(QQuickWindow& window)
{
    QImage last = window.grabWindow();
    QElapsedTimer clock;
    clock.start();
    int ticks = 0;
    const QMetaObject::Connection ticking =
        QObject::connect(&window, &QQuickWindow::afterAnimating, [&ticks] { ++ticks; });
    while (clock.elapsed() < 1500) {
        // Frames drive the animations (a theme's blend, colour behaviours, a switch's knob): ask
        // for one and let the animations step before the next grab. On a busy machine 40 ms may
        // pass with no step, and two grabs alike then say nothing of rest.
        window.update();
        const int before = ticks;
        QTest::qWait(40);
        QTest::qWaitFor([&] { return ticks > before; }, 1000);
        QImage next = window.grabWindow();
        if (next == last) {
            QObject::disconnect(ticking);
            return next;
        }
        last = std::move(next);
    }
    QObject::disconnect(ticking);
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

/// What a popup that shows nothing by itself holds: the surfaces its page picks one of to show
/// on it (a page's one layer for its menu and each of its dialogs), each hidden until chosen.
/// Empty for a popup that shows something as it opens.
inline QList<QQuickItem*> hostedSurfaces(QObject* popup)
{
    // Whether an item draws anything (a barrier's mouse area draws nothing).
    const std::function<bool(QQuickItem*)> draws = [&](QQuickItem* item) {
        if (!item->isVisible()) return false;
        if (item->flags() & QQuickItem::ItemHasContents) return true;
        const auto children = item->childItems();
        return std::any_of(children.begin(), children.end(), draws);
    };
    auto* content = popup->property("contentItem").value<QQuickItem*>();
    if (!content || draws(content)) return {};
    QList<QQuickItem*> hidden;
    for (QQuickItem* child : content->childItems())
        if (!child->isVisible()) hidden << child;
    return hidden;
}

/// Opens `popup`, hands its layer to `check` once it is open, and closes it again; false when
/// it did not open or did not close. A popup that only hosts surfaces its page picks is checked
/// with each of them shown in turn.
template <class Check>
bool withPopupOpen(QObject* popup, Check check)
{
    QMetaObject::invokeMethod(popup, "open");
    const bool opened = QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }, 3000);
    if (opened)
        if (QQuickItem* layer = popupLayer(popup)) {
            const QList<QQuickItem*> hosted = hostedSurfaces(popup);
            if (hosted.isEmpty()) check(layer);
            for (QQuickItem* surface : hosted) {
                surface->setVisible(true);
                check(layer);
                surface->setVisible(false);
            }
        }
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

/// The on/off controls shown under `root`: switches, check boxes and radio buttons, each with its
/// indicator in view (not scrolled or clipped away).
inline QList<QQuickItem*> toggleControls(QQuickItem* root)
{
    return findItems(root, [root](QQuickItem* i) {
        if (!(i->inherits("QQuickSwitch") || i->inherits("QQuickCheckBox") || i->inherits("QQuickRadioButton"))
            || !i->isEnabled() || !visibleWithin(i, root))
            return false;
        auto* indicator = i->property("indicator").value<QQuickItem*>();
        if (!indicator || !indicator->isVisible()) return false;
        const QRectF whole = indicator->mapRectToScene(indicator->boundingRect());
        const QRectF shown = shownPart(indicator, indicator->boundingRect());
        return !shown.isEmpty() && shown.width() * shown.height() >= 0.8 * whole.width() * whole.height();
    });
}

/// An on/off control as drawn: the colour right around its indicator; for a switch the colour of
/// its track (along its middle, on the side away from the knob) and of its knob, for a check box
/// or a radio button the contrast of its most standing-out pixel (its ring or its mark).
struct DrawnToggle {
    QColor ground;
    QColor track;
    QColor knob;
    double mark = 1;
};

inline DrawnToggle drawnToggle(QQuickItem* control, const QImage& image)
{
    auto* indicator = control->property("indicator").value<QQuickItem*>();
    const QRect box = imageBox(indicator, indicator->boundingRect(), image);
    DrawnToggle out;
    out.ground = outlineColour(image, box.adjusted(-2, -2, 2, 2));
    if (!control->inherits("QQuickSwitch")) {
        if (const auto ink = drawnInk(image, box)) out.mark = ink->ratio;
        return out;
    }
    const double w = indicator->width(), h = indicator->height();
    const bool right = control->property("visualPosition").toDouble() > 0.5;
    const auto spot = [&](double at) {
        return dominantColour(image, imageBox(indicator, QRectF(w * at - 1.5, h / 2 - 1, 3, 2), image));
    };
    out.track = spot(right ? 0.2 : 0.8);
    out.knob = spot(right ? 0.75 : 0.25);
    out.mark = contrastRatio(out.track, out.ground);
    return out;
}

/// Every list or page under `root` that holds more than it shows, scrolling up and down; the
/// outermost of nested ones.
inline QList<QQuickItem*> scrollables(QQuickItem* root)
{
    const auto scrolls = [](const QQuickItem* i) {
        return i->inherits("QQuickFlickable") && i->property("interactive").toBool()
            && i->property("contentHeight").toDouble() > i->height() + 1;
    };
    return findItems(root, [&](QQuickItem* i) {
        if (!scrolls(i) || !visibleWithin(i, root) || i->height() < 40) return false;
        for (QQuickItem* p = i->parentItem(); p && p != root; p = p->parentItem())
            if (scrolls(p)) return false;
        return true;
    });
}

/// Whether `root` still shows that it waits for its data: a loading indicator, a shimmer or a
/// running busy indicator in view.
inline bool showsLoading(QQuickItem* root)
{
    return findItem(root,
                    [root](QQuickItem* i) {
                        const bool waits = isA(i, QStringLiteral("BrandLoadingIndicator"))
                            || isA(i, QStringLiteral("ShimmerSkeleton"))
                            || (i->inherits("QQuickBusyIndicator") && i->property("running").toBool());
                        return waits && visibleWithin(i, root);
                    })
        != nullptr;
}

/// The findings of one sweep: unreadable texts and tab rows lit elsewhere than their pane.
class DrawnFindings {
public:
    /// At most this many views' heights are scrolled through in one list.
    static constexpr int kScrollSteps = 6;

    /// Records each unreadable text under `root` in `image` and each tab row lit elsewhere than
    /// its shown pane, or squeezed into a corner of its row.
    void check(QQuickItem* root, const QImage& image, const QString& where)
    {
        m_findings << unreadableDrawnTexts(root, image, where, beneathABarrier(root->window()));
        checkToggles(root, image, where);
        m_findings << faintGraphics(root, image, where, beneathABarrier(root->window()));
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
    /// As `check`, again at each further view's height of every list under `root` that holds more
    /// than it shows (what lies below the fold is read too); each list is put back where it was.
    template <class Grab>
    void checkScrolled(QQuickItem* root, Grab grab, const QString& where)
    {
        for (QQuickItem* view : scrollables(root)) {
            const double start = view->property("contentY").toDouble();
            const double bottom =
                view->property("originY").toDouble() + view->property("contentHeight").toDouble() - view->height();
            double y = start;
            for (int step = 1; step <= kScrollSteps && y < bottom; ++step) {
                y = std::min(bottom, y + 0.8 * view->height());
                view->setProperty("contentY", y);
                check(root, grab(), where + QStringLiteral(" scrolled %1").arg(step));
            }
            view->setProperty("contentY", start);
        }
    }

    /// Turns every on/off control under `root` to its other state, measures them so (as `check`
    /// does in the state shown) and holds each switch's lit track apart from its unlit one: further
    /// from what lies around it and more coloured. Each control is put back as it was.
    template <class Grab>
    void checkToggled(QQuickItem* root, Grab grab, const QString& where)
    {
        const QList<QQuickItem*> controls = toggleControls(root);
        if (controls.isEmpty()) return;
        const QImage before = grab();
        QList<std::pair<QQuickItem*, bool>> was;
        QHash<QQuickItem*, DrawnToggle> shown;
        for (QQuickItem* c : controls) {
            was.append({c, c->property("checked").toBool()});
            shown.insert(c, drawnToggle(c, before));
        }
        for (const auto& [c, on] : was) c->setProperty("checked", !on);
        const QImage after = grab();
        checkToggles(root, after, where + QStringLiteral(" toggled"));
        for (const auto& [c, on] : was) {
            if (!c->inherits("QQuickSwitch") || c->property("checked").toBool() == on) continue;
            const DrawnToggle now = drawnToggle(c, after);
            const DrawnToggle& lit = on ? shown[c] : now;
            const DrawnToggle& unlit = on ? now : shown[c];
            if (!(lit.mark > unlit.mark && chroma(lit.track) > chroma(unlit.track)))
                m_findings << QStringLiteral("%1: switch %2 lit %3 (%4:1) is not told from unlit %5 (%6:1) on %7")
                                  .arg(where, c->objectName(), lit.track.name())
                                  .arg(lit.mark, 0, 'f', 2)
                                  .arg(unlit.track.name())
                                  .arg(unlit.mark, 0, 'f', 2)
                                  .arg(unlit.ground.name());
        }
        // The ones turned on last, so a radio group ends with its own choice.
        for (const bool on : {false, true})
            for (const auto& [c, was_on] : was)
                if (was_on == on) c->setProperty("checked", on);
        grab();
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
    /// Each on/off control under `root` that does not stand out in `image` in the state it shows:
    /// a switch's track at 3:1 against what lies around it and its knob at 3:1 on the track, a
    /// check box's or radio button's ring or mark at 3:1.
    void checkToggles(QQuickItem* root, const QImage& image, const QString& where)
    {
        const auto beneath = beneathABarrier(root->window());
        for (QQuickItem* c : toggleControls(root)) {
            if (beneath && beneath(c)) continue;
            const DrawnToggle t = drawnToggle(c, image);
            const QString what =
                QStringLiteral("%1: %2 %3, %4,")
                    .arg(where, typeName(c->metaObject()), c->objectName(),
                         c->property("checked").toBool() ? QStringLiteral("on") : QStringLiteral("off"));
            if (t.mark < 3.0)
                m_findings << QStringLiteral("%1 %2 on %3 %4:1 < 3")
                                  .arg(what, t.track.isValid() ? t.track.name() : QStringLiteral("mark"),
                                       t.ground.name())
                                  .arg(t.mark, 0, 'f', 2);
            if (t.knob.isValid() && contrastRatio(t.knob, t.track) < 3.0)
                m_findings << QStringLiteral("%1 knob %2 on %3 %4:1 < 3")
                                  .arg(what, t.knob.name(), t.track.name())
                                  .arg(contrastRatio(t.knob, t.track), 0, 'f', 2);
        }
    }

    QStringList m_findings;
};

} // namespace tavrel::test
