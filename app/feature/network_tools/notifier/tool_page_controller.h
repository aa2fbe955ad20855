#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <functional>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include "base/di/container.h"

namespace tavrel::tools {

/// What every tool page's controller shares: it finds the container when the page completes,
/// builds the page's service from it, and tells the page its frame (waiting while the service
/// is built, ready, or failed with "加载失败: " and the reason).
class ToolPageController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    QML_UNCREATABLE("a tool page creates its own kind of controller")
    /// Waiting while the service is built, then failed or ready.
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    /// "加载失败: " and the failure's text, when failed.
    Q_PROPERTY(QString failureText READ failureText NOTIFY statusChanged)
    /// The question the page asks now, in face A's colours (title, message, confirmText,
    /// cancelText); empty when none.
    Q_PROPERTY(QVariantMap question READ question NOTIFY questionChanged)
    /// The page is on screen (its tab or route is the one shown). A result that arrives while
    /// it is not belongs to a page the user left: it is stored, never shown over another page.
    Q_PROPERTY(bool pageShown READ pageShown WRITE setPageShown NOTIFY pageShownChanged)
public:
    /// The page's frame: `ToolPageController.Waiting`, `.Ready` or `.Failed`.
    enum class Status { Waiting, Ready, Failed };
    Q_ENUM(Status)

    using QObject::QObject;

    void classBegin() override { }
    void componentComplete() override;
    /// Uses `container` instead of the QML engine's (tests without a page).
    void setContainer(di::Container* container);

    Status status() const { return m_status; }
    QString failureText() const { return m_failure; }
    QVariantMap question() const { return m_question; }
    bool pageShown() const { return m_pageShown; }
    void setPageShown(bool shown);

    /// The page's answer to its question: true from the confirm button; false from cancel, Esc
    /// or a click beside it.
    Q_INVOKABLE void answerQuestion(bool yes);

signals:
    void statusChanged();
    void questionChanged();
    void pageShownChanged();
    /// A snack bar text (shown 4 s).
    void message(const QString& text);
    /// The tool's history changed.
    void historyChanged();
    /// The history sheet should close (after a clear).
    void historyClosed();

protected:
    /// Called once the container is known: starts `loadService` with the page's provider.
    virtual void start() { }

    /// Awaits the provider's service and keeps it in `into`; the page's frame follows.
    template <class Service>
    QCoro::Task<> loadService(const di::FutureProvider<std::shared_ptr<Service>>& provider,
                              std::shared_ptr<Service>& into)
    {
        QPointer<ToolPageController> self(this);
        QPointer<di::Container> c = m_container;
        std::shared_ptr<Service> service;
        QString failure;
        try {
            service = co_await c->future(provider);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!self) co_return;
        if (service) into = std::move(service);
        settle(failure, bool(into));
    }

    di::Container* container() const { return m_container; }

    /// A tool page's copy: `tell` hears `done` once the clipboard holds `text`, the copy failure
    /// text when it does not, and nothing once the page is gone.
    void copyAndTell(QString text, QString done, std::function<void(const QString&)> tell);

    /// Asks on the page whether to clear the tool's history ("清空历史记录"); `clear` runs on
    /// "清空" only, and never once the page has gone (it goes with the question). When it says it
    /// cleared (false: the tool has no service yet), the history sheet closes and the page says
    /// "历史记录已清空".
    void askClearHistory(std::function<bool()> clear);

private:
    void settle(const QString& failure, bool ready);

    QPointer<di::Container> m_container;
    Status m_status = Status::Waiting;
    QString m_failure;
    QVariantMap m_question;
    std::function<void()> m_onConfirm;
    bool m_pageShown = true;
};

} // namespace tavrel::tools
