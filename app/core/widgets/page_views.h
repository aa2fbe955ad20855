#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavrel::widgets {

/// The body a list page shows, for its controller's `view` property: pages compare it with
/// `ListPageView.Loading`, `.Error`, `.Empty` and `.List`.
class ListPageView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("only its values are used")
public:
    /// The loading view, the failure view, the empty view, or the list.
    enum class Value { Loading, Error, Empty, List };
    Q_ENUM(Value)
};

/// What a page that opens a hosted web window shows in the main window, for its controller's
/// `view` property: `WebWindowView.Loading`, `.Error` or `.Status`.
class WebWindowView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("only its values are used")
public:
    /// The window is being opened, it could not be (or its page failed), or it is open and the
    /// page shows its status.
    enum class Value { Loading, Error, Status };
    Q_ENUM(Value)
};

} // namespace tavrel::widgets
