#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/widgets/action_gate.h"
#include "app/core/widgets/page_views.h"
#include "base/di/container.h"
#include "base/di/listen_afresh.h"

namespace tavrel::qml {

/// What every page's controller does first: it finds the container when the page completes
/// (or is handed one by a test), then `attach()` follows what the page shows. What it follows
/// is kept for as long as the page lives, and with it the notifiers it reads.
/// A derived class names this base (or ListPageController) with its whole namespace
/// (`tavrel::qml::`): the QML type registry does not resolve a shorter name, and the page's
/// type would lose the properties and methods it inherits.
class PageController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    QML_UNCREATABLE("a page creates its own kind of controller")
public:
    using QObject::QObject;

    void classBegin() override { }
    void componentComplete() override;
    /// Uses `container` instead of the QML engine's (tests without a page).
    void setContainer(di::Container* container);

protected:
    /// Called once the container is known (again for each container a test hands over).
    virtual void attach() { }
    /// The container, or null before the page completed (or when the engine has none).
    di::Container* container() const { return m_container; }
    /// Keeps `subscription` while the page lives (until the container changes).
    void keep(di::Subscription subscription) { m_subscriptions.push_back(std::move(subscription)); }

private:
    void follow();

    QPointer<di::Container> m_container;
    std::vector<di::Subscription> m_subscriptions;
};

/// A page that shows one list from the service: a loading, an error, an empty and a list
/// view, the first load once the page has drawn its loading view, "重新加载" and pull to
/// refresh. A page's controller says how to load and what a state shows. Every load goes
/// through one gate: while one runs (the first load too) "重新加载" and a pull start none, and
/// the second click of a double click starts none after a load that failed at once.
class ListPageController : public tavrel::qml::PageController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a list page creates its own kind of controller")
    /// Which body the page shows: `ListPageView.Loading`, `.Error`, `.Empty` or `.List`.
    Q_PROPERTY(tavrel::widgets::ListPageView::Value view READ view NOTIFY changed)
    /// The error view's message; empty in the other views.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
public:
    explicit ListPageController(QObject* parent = nullptr);

    widgets::ListPageView::Value view() const { return m_view; }
    QString errorMessage() const { return m_errorMessage; }

    /// "重新加载": one load, unless one runs or the click is the rest of the last one's gesture.
    Q_INVOKABLE void load();
    /// A pull (or a page's refresh button): one load; `refreshFinished` follows when it is over
    /// (with a list or a failure). One refused while a load runs ends with that load.
    Q_INVOKABLE void refresh();

signals:
    void changed();
    /// The pull's load is over.
    void refreshFinished();

protected:
    /// One load, awaited; what it brings arrives as states.
    virtual QCoro::Task<> reload() { co_return; }
    /// The first load, which no click starts: it waits out no gesture, only a load that runs.
    void firstLoad();
    /// Holds the page's gate while a load the page did not start runs (one its list starts as
    /// it is made), until `listLoaded()`.
    void listLoading()
    {
        m_listLoading.release();
        m_listLoading = m_gate.hold();
    }
    void listLoaded() { m_listLoading.release(); }

    /// Shows `view` with `errorMessage`; `itemsChanged` when the page's items changed too.
    /// Emits `changed` only when something did.
    void show(widgets::ListPageView::Value view, const QString& errorMessage = {}, bool itemsChanged = false);

    /// Follows the states of `provider`: `onState` gets the current one now and every later
    /// one. While the state is still `Initial`, the first load starts once the page has drawn
    /// its loading view (the next turn of the event loop). A list that goes with its page is
    /// built anew for each visit, also while the last visit's page is still leaving.
    template <class Initial, class P>
    void followList(const P& provider, std::function<void(const typename P::State&)> onState)
    {
        di::Container* c = container();
        keep(di::listenAfresh(*c, provider, onState));
        const typename P::State& state = c->read(provider);
        onState(state);
        if (std::holds_alternative<Initial>(state))
            QTimer::singleShot(0, this, [this, &provider] {
                if (container() && std::holds_alternative<Initial>(container()->read(provider))) firstLoad();
            });
    }

private:
    void loadWith(widgets::ActionGate::Ticket ticket);
    void gateChanged();
    /// Whether the session is ending, which refuses every load meanwhile.
    bool sessionEnding() const;
    /// Once the ending is over: a page still signed in (the ending was called off) loads again.
    void afterEnding();

    widgets::ListPageView::Value m_view = widgets::ListPageView::Value::Loading;
    QString m_errorMessage;
    /// Before the gate: it goes after the gate, which calls back into the page no more by then.
    widgets::ActionGate::Ticket m_listLoading;
    widgets::ActionGate m_gate;
    /// A pull refused while a load ran: its indicator ends with that load.
    bool m_pullWaits = false;
    /// Kept while a load failed during the session's ending, until the ending is over.
    std::shared_ptr<const std::function<void()>> m_endingWatch;
};

} // namespace tavrel::qml
