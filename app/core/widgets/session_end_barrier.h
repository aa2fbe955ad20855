#pragma once

#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

#include "app/core/qml/page_controller.h"

namespace tavrel::widgets {

/// Whether the window's pages take input: not while the session ends (from the confirmed
/// sign-out, or any other way it ends, until its sequence let go of the ending). The window's
/// `SessionEndBarrierLayer` lies over the pages and the drawer while `active`, so what the page
/// beneath still offers (the drawer, its rows, a list's reload) starts nothing that the ending
/// would refuse or undo. It follows the ending alone and so ends with it.
class SessionEndBarrier : public tavrel::qml::PageController {
    Q_OBJECT
    QML_ELEMENT
    /// True while the session ends.
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
public:
    using PageController::PageController;

    bool active() const { return m_active; }

signals:
    void activeChanged();

protected:
    void attach() override;

private:
    void update();

    bool m_active = false;
    std::shared_ptr<const std::function<void()>> m_watch;
};

} // namespace tavrel::widgets
