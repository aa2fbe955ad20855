#pragma once

#include <QList>
#include <QQuickItem>
#include <QString>
#include <functional>

namespace tavrel::test {

/// The first item at or under `root` in the drawn tree (depth first) for which `match` holds, or null.
inline QQuickItem* findItem(QQuickItem* root, const std::function<bool(QQuickItem*)>& match)
{
    if (!root) return nullptr;
    if (match(root)) return root;
    const auto children = root->childItems();
    for (QQuickItem* child : children)
        if (QQuickItem* found = findItem(child, match)) return found;
    return nullptr;
}

/// Every item at or under `root` in the drawn tree (depth first) for which `match` holds.
inline QList<QQuickItem*> findItems(QQuickItem* root, const std::function<bool(QQuickItem*)>& match)
{
    QList<QQuickItem*> out;
    if (!root) return out;
    if (match(root)) out << root;
    const auto children = root->childItems();
    for (QQuickItem* child : children) out << findItems(child, match);
    return out;
}

/// The first item at or under `root` whose objectName is `name`, or null.
inline QQuickItem* findNamed(QQuickItem* root, const QString& name)
{
    return findItem(root, [&name](QQuickItem* item) { return item->objectName() == name; });
}

/// Whether `item` is a text item (plain or gradient-filled) reading `text`.
inline bool readsText(const QQuickItem* item, const QString& text)
{
    return (item->inherits("QQuickText") || item->inherits("tavrel::widgets::GradientText"))
        && item->property("text").toString() == text;
}

/// The first text item at or under `root` reading `text`, shown or not, or null.
inline QQuickItem* findText(QQuickItem* root, const QString& text)
{
    return findItem(root, [&text](QQuickItem* item) { return readsText(item, text); });
}

/// Whether `item` is visible, as is every item between it and `root` (`root` included).
inline bool visibleWithin(const QQuickItem* item, const QQuickItem* root)
{
    for (const QQuickItem* i = item; i; i = i == root ? nullptr : i->parentItem())
        if (!i->isVisible()) return false;
    return true;
}

/// The first text item at or under `root` reading `text` that is visible within `root`, or null.
inline QQuickItem* findShownText(QQuickItem* root, const QString& text)
{
    return findItem(root,
                    [root, &text](QQuickItem* item) { return readsText(item, text) && visibleWithin(item, root); });
}

/// The endless motions among the objects of the items drawn at or under `root`: animations that
/// loop for ever (the outermost of each group) and repeating timers. Their `running` says
/// whether they move.
inline QList<QObject*> endlessMotions(QQuickItem* root)
{
    QList<QObject*> out;
    const auto items = findItems(root, [](QQuickItem*) { return true; });
    for (QQuickItem* item : items) {
        const auto objects = item->findChildren<QObject*>(Qt::FindDirectChildrenOnly);
        for (QObject* o : objects)
            if ((o->inherits("QQuickAbstractAnimation") && o->property("loops").toInt() == -1)
                || (o->inherits("QQmlTimer") && o->property("repeat").toBool()))
                out << o;
    }
    return out;
}

} // namespace tavrel::test
