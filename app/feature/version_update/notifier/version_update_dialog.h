#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "app/feature/version_update/model/version_update_info.h"

namespace tavrel::version_update {

/// How an update dialog was closed.
enum class DialogClose {
    /// "稍后更新".
    later,
    /// The cross in the header.
    closeButton,
    /// A click on the barrier (not forced).
    barrier,
    /// Escape or the system back action (not forced).
    back,
    /// "立即更新" (not forced).
    updateNow,
    /// The window that drew it went away.
    hostGone,
};

/// Whether `onLater` runs after a dialog closed this way: only "稍后更新" and the cross.
bool runsOnLater(DialogClose how);

/// Styles of one text of the dialog.
struct DialogHtmlStyle {
    QColor color;
    int size = 14;
    int weight = 400;
    QColor titleColor;
    QColor accentColor;
    QColor tintColor;
};

/// A text as the dialog shows it: rich text (HTML with its styles) or plain text.
struct DialogText {
    bool rich = false;
    QString text;
    bool operator==(const DialogText&) const = default;
};

/// The dialog's HTML rule: the trimmed text as styled HTML when both it and its visible text
/// (every tag removed) are non-empty; otherwise the fallback as plain text.
DialogText dialogHtml(const QString& text, const QString& fallback, const DialogHtmlStyle& style);

/// The update dialogs on screen. `VersionUpdateDialogHost` in the root window draws them;
/// without a host a dialog cannot open. Dialogs shown while one is up wait their turn.
class VersionUpdateDialogPresenter : public QObject {
    Q_OBJECT
public:
    explicit VersionUpdateDialogPresenter(di::Container& container) : m_container(&container) { }
    ~VersionUpdateDialogPresenter() override;

    /// Shows `info`; `done` gets how it closed, once. Raises when no host is attached.
    void present(VersionUpdateInfo info, std::function<void(DialogClose)> done);
    /// The dialog on screen, if any.
    std::optional<VersionUpdateInfo> current() const;
    int currentId() const { return m_queue.empty() ? 0 : m_queue.front().id; }
    /// True while a dialog is on screen or waiting for its turn.
    bool busy() const { return !m_queue.empty(); }
    bool hasHost() const { return bool(m_host); }

    /// The host's input for dialog `id`: "later", "close", "barrier", "back" or "update".
    /// A forced dialog ignores everything but "update", and "update" leaves it open, unless its
    /// address is not http or https: then it is logged and the dialog closes.
    void act(int id, const QString& action);

    void attachHost(QObject* host);
    void detachHost(QObject* host);

signals:
    void currentChanged();

private:
    struct Entry {
        int id;
        VersionUpdateInfo info;
        std::function<void(DialogClose)> done;
    };
    void close(DialogClose how);
    void openDownload(const QString& url);

    QPointer<di::Container> m_container;
    QPointer<QObject> m_host;
    std::deque<Entry> m_queue;
    int m_nextId = 1;
};

/// The container's dialog presenter.
extern const di::Provider<std::shared_ptr<VersionUpdateDialogPresenter>> versionUpdateDialogPresenterProvider;

/// Offers a new version in a modal dialog.
class VersionUpdateDialog {
public:
    /// Opens the dialog above `context` and completes when it has closed, or at once when it
    /// cannot open (no context, no host). `versionUpdateDialogVisibleProvider` is true just
    /// before it opens and false once it has closed or failed. Never throws.
    static QCoro::Task<> show(QPointer<di::Container> container, QPointer<QObject> context,
                              VersionUpdateInfo updateInfo, std::function<void()> onLater);
};

/// What `VersionUpdateDialogHost` draws: the dialog on screen and the taps on it.
class VersionUpdateDialogController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// A dialog is on screen.
    Q_PROPERTY(bool open READ open NOTIFY changed)
    /// The dialog's id, for `act`.
    Q_PROPERTY(int dialogId READ dialogId NOTIFY changed)
    /// The update is forced: no close button, no "稍后更新", barrier and Escape inactive.
    Q_PROPERTY(bool forceUpdate READ forceUpdate NOTIFY changed)
    /// "强制更新" or "版本更新".
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    /// "v" followed by the version, or by "未知版本" when the service named none.
    Q_PROPERTY(QString versionBadge READ versionBadge NOTIFY changed)
    /// The service's title text (HTML or plain).
    Q_PROPERTY(QString updateTitle READ updateTitle NOTIFY changed)
    /// The service's notes (HTML or plain).
    Q_PROPERTY(QString contentHtml READ contentHtml NOTIFY changed)
public:
    explicit VersionUpdateDialogController(QObject* parent = nullptr) : QObject(parent) { }
    ~VersionUpdateDialogController() override;

    bool open() const { return m_info.has_value(); }
    int dialogId() const { return m_id; }
    bool forceUpdate() const { return m_info && m_info->forceUpdate; }
    QString heading() const;
    QString versionBadge() const;
    QString updateTitle() const { return m_info ? m_info->updateInfo.title : QString(); }
    QString contentHtml() const { return m_info ? m_info->updateInfo.contentHtml : QString(); }

    /// Taps and keys: "later", "close", "barrier", "back", "update".
    Q_INVOKABLE void act(const QString& action);
    /// The HTML rule for a text: {rich, text}. `style` holds color, size, weight, titleColor,
    /// accentColor and tintColor.
    Q_INVOKABLE QVariantMap html(const QString& text, const QString& fallback, const QVariantMap& style) const;

    void classBegin() override { }
    void componentComplete() override;

signals:
    void changed();

private:
    void sync();

    std::shared_ptr<VersionUpdateDialogPresenter> m_presenter;
    std::optional<VersionUpdateInfo> m_info;
    int m_id = 0;
};

} // namespace tavrel::version_update
