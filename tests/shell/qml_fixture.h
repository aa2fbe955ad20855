#pragma once

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>
#include <memory>

#include "app/core/qml/qml_scope.h"
#include "tests/support/qml_items.h"
#include "tests/support/warning_capture.h"

namespace tavrel::test {

/// A QML engine of the application's module over `container`, drawing into an offscreen
/// window of the main window's size.
class QmlFixture {
public:
    explicit QmlFixture(di::Container& container)
    {
        qml::registerTypes();
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        qml::setContainer(&m_engine, &container);
        m_window.resize(400, 740);
        m_window.show();
    }

    /// Creates `url` with `properties` as the window's content; null (with a failure) when it
    /// cannot be created.
    QQuickItem* load(const QString& url, const QVariantMap& properties = {})
    {
        QQmlComponent component(&m_engine, QUrl(url));
        if (!component.isReady()) {
            qWarning("%s", qPrintable(component.errorString()));
            return nullptr;
        }
        auto* item = qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties));
        if (!item) return nullptr;
        m_items.emplace_back(item);
        item->setParentItem(m_window.contentItem());
        item->setSize(QSizeF(m_window.width(), m_window.height()));
        return item;
    }

    /// Creates the QML `source` (a file of the application's module) as the window's content;
    /// null (with a failure) when it cannot be created.
    QQuickItem* loadSource(const QByteArray& source)
    {
        QQmlComponent component(&m_engine);
        component.setData(source, QUrl(QStringLiteral("qrc:/Tavrel/App/TestSource.qml")));
        if (!component.isReady()) {
            qWarning("%s", qPrintable(component.errorString()));
            return nullptr;
        }
        auto* item = qobject_cast<QQuickItem*>(component.create());
        if (!item) return nullptr;
        m_items.emplace_back(item);
        item->setParentItem(m_window.contentItem());
        item->setSize(QSizeF(m_window.width(), m_window.height()));
        return item;
    }

    /// Saves what the window shows as `<TAVREL_SCREENSHOT_DIR>/<name>.png` when that variable is
    /// set (for a person to look at; nothing checks the picture).
    void screenshot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("TAVREL_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QTest::qWait(50);
        m_window.grabWindow().save(dir + u'/' + name + QStringLiteral(".png"));
    }

    /// Removes everything loaded so far.
    void clear() { m_items.clear(); }

    QQmlEngine& engine() { return m_engine; }
    QQuickWindow& window() { return m_window; }

private:
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::vector<std::unique_ptr<QQuickItem>> m_items;
};

} // namespace tavrel::test
