#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tavrel::di {
class Container;
}

namespace tavrel::activity {

/// Campaign pages for pages: `Activities.open("float_ball", url)`, `Activities.openInvite()`.
class Activities : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Activities)
    QML_SINGLETON
public:
    explicit Activities(di::Container* container, QObject* parent = nullptr);
    static Activities* create(QQmlEngine* qml, QJSEngine* js);

    /// Opens the campaign page `url` under `bizCode`, without login requirement or title.
    Q_INVOKABLE void open(const QString& bizCode, const QString& url);
    /// Opens the invitation campaign; nothing while the API address is unknown.
    Q_INVOKABLE void openInvite();

private:
    QPointer<di::Container> m_container;
};

} // namespace tavrel::activity
