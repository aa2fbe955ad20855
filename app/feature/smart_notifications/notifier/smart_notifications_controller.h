#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/feature/smart_notifications/notifier/smart_notification_notifier.h"
#include "app/core/widgets/page_views.h"
#include "base/di/container.h"

namespace tavrel::smart_notifications {

/// "connection" → "连接" (filter chip), "一般" for general in the details; icon names and colours.
QString typeChipLabel(NotificationType type);
QString typeDetailsLabel(NotificationType type);
QString priorityLabel(NotificationPriority priority);
/// "2026-12-15 09:07" under a card's title; "2026/12/15 09:07" with unpadded date in the details.
QString cardTimeText(const QDateTime& time);
QString detailsTimeText(const QDateTime& time);

/// The notifications a filter keeps, in the list's order: one type (or all), then unread only.
std::vector<SmartNotification> filterNotifications(const std::vector<SmartNotification>& notifications,
                                                   std::optional<NotificationType> type, bool unreadOnly);

/// The dialog or menu the notification centre shows over its list, for its controller's
/// `openDialog`: `NotificationDialog.None`, `.Menu`, `.Details`, `.Stats`, `.Clear`, `.Settings`.
class NotificationDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("only its values are used")
public:
    /// Nothing; the "更多" menu; a notification's details; the statistics; the question before
    /// clearing all; the switches.
    enum class Value { None, Menu, Details, Stats, Clear, Settings };
    Q_ENUM(Value)
};

/// The app bar's actions, in the order they show.
enum class CentreAction { unread, readAll, settings, menu };
/// The "更多" menu's entries, in the order they show.
enum class CentreMenuEntry { refresh, clearAll, stats };

/// Where the centre's dialogs go on an app-bar action or a menu entry: the dialog that shows
/// next (none: they stay as they are); the controller runs the action's own work beside it.
std::optional<NotificationDialog::Value> dialogAfter(CentreAction action);
NotificationDialog::Value dialogAfter(CentreMenuEntry entry);
/// The action and the entry of the keys the page passes back ("unread", "clear_all", ...).
std::optional<CentreAction> centreActionOf(const QString& key);
std::optional<CentreMenuEntry> centreMenuEntryOf(const QString& value);

/// Starts the notification centre's event feed when the shell loads, so events are kept from
/// the first moment on.
class SmartNotificationEvents : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
public:
    using QObject::QObject;
    void classBegin() override { }
    void componentComplete() override;
};

/// What the notification centre's screen decides: the body, the filtered cards, the unread
/// badge, the statistics and switches it shows, and its operations. Opening starts the reload
/// timer, closing stops it; the notifier and its list outlive the screen.
class SmartNotificationsController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// Which body the page shows.
    Q_PROPERTY(tavrel::widgets::ListPageView::Value view READ view NOTIFY changed)
    /// The filtered cards: maps of id, title, content, type, typeLabel, typeIcon, priority,
    /// priorityLabel, time, detailsTime, detailsTypeLabel, isRead.
    Q_PROPERTY(QVariantList notifications READ notifications NOTIFY changed)
    /// Unread notifications of the whole list, whatever the filters.
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY changed)
    /// The error view's text.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    /// The empty view's title, subtitle and icon.
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY changed)
    /// -1 for all types, else the type's index.
    Q_PROPERTY(int selectedType READ selectedType WRITE setSelectedType NOTIFY changed)
    Q_PROPERTY(bool unreadOnly READ unreadOnly WRITE setUnreadOnly NOTIFY changed)
    /// The statistics of the list: totalSent, totalRead, totalActioned.
    Q_PROPERTY(QVariantMap stats READ stats NOTIFY changed)
    /// The statistics dialog's three figures, of the list as it stands.
    Q_PROPERTY(int totalSent READ totalSent NOTIFY changed)
    Q_PROPERTY(int totalRead READ totalRead NOTIFY changed)
    Q_PROPERTY(int totalActioned READ totalActioned NOTIFY changed)
    /// The stored switches: enableNotifications, enableSound, enableVibration.
    Q_PROPERTY(QVariantMap settings READ settings NOTIFY changed)
    /// The filter chips: maps of index and label, "全部" first with index -1.
    Q_PROPERTY(QVariantList typeChips READ typeChips CONSTANT)
    /// The app bar's actions: maps of key, shown, label, icon and highlighted (the unread filter
    /// while on).
    Q_PROPERTY(QVariantList headerActions READ headerActions NOTIFY changed)
    /// The "更多" menu's entries: maps of value, label and icon.
    Q_PROPERTY(QVariantList menuEntries READ menuEntries CONSTANT)
    /// The dialog or menu that shows.
    Q_PROPERTY(tavrel::smart_notifications::NotificationDialog::Value openDialog READ openDialog NOTIFY dialogChanged)
    /// The card whose details show (a map as in `notifications`); empty when none.
    Q_PROPERTY(QVariantMap detailsNotification READ detailsNotification NOTIFY dialogChanged)
public:
    explicit SmartNotificationsController(QObject* parent = nullptr) : QObject(parent) { }
    ~SmartNotificationsController() override;

    widgets::ListPageView::Value view() const { return m_view; }
    QVariantList notifications() const { return m_cards; }
    int unreadCount() const { return m_unread; }
    QString errorMessage() const { return m_error; }
    QString emptyTitle() const;
    QString emptySubtitle() const;
    int selectedType() const { return m_type ? int(*m_type) : -1; }
    void setSelectedType(int index);
    bool unreadOnly() const { return m_unreadOnly; }
    void setUnreadOnly(bool on);
    QVariantMap stats() const { return m_stats; }
    QVariantMap settings() const { return m_settings; }
    int totalSent() const { return m_stats.value(QStringLiteral("totalSent")).toInt(); }
    int totalRead() const { return m_stats.value(QStringLiteral("totalRead")).toInt(); }
    int totalActioned() const { return m_stats.value(QStringLiteral("totalActioned")).toInt(); }
    QVariantList typeChips() const;
    QVariantList headerActions() const;
    QVariantList menuEntries() const;
    NotificationDialog::Value openDialog() const { return m_dialog; }
    QVariantMap detailsNotification() const { return m_details; }

    /// A tap on an app-bar action (`key` of headerActions): the unread filter flips, all are
    /// marked read, or the switches or the menu open.
    Q_INVOKABLE void headerAction(const QString& key);
    /// A menu entry (`value` of menuEntries): "刷新" closes the menu, reloads and says
    /// "正在刷新..."; the others open the question before clearing or the statistics.
    Q_INVOKABLE void menuChosen(const QString& value);
    /// A tap on a card: marks it read when it is not, and shows its details.
    Q_INVOKABLE void openDetails(const QVariantMap& notification);
    /// The barrier or a dialog's close button: nothing shows.
    Q_INVOKABLE void closeDialog();
    /// "清空" in the question: it closes, and every notification goes.
    Q_INVOKABLE void confirmClear();

    Q_INVOKABLE void load();
    Q_INVOKABLE void markAsRead(const QString& id);
    Q_INVOKABLE void markAllAsRead();
    Q_INVOKABLE void deleteNotification(const QString& id);
    Q_INVOKABLE void clearAll();
    /// Stores a switch ("enableNotifications", "enableSound", "enableVibration"); true when
    /// it was kept (the page then says "设置已更新"; otherwise the switch goes back).
    Q_INVOKABLE bool setSwitch(const QString& name, bool on);

    void setContainer(di::Container* container);
    void classBegin() override { }
    void componentComplete() override;

signals:
    void changed();
    void dialogChanged();
    /// A line for the page's snack bar.
    void snackRequested(const QString& message);

private:
    void attach();
    void follow();
    void showDialog(NotificationDialog::Value dialog);

    QPointer<di::Container> m_container;
    di::Subscription m_subscription;
    std::shared_ptr<SmartNotificationNotifier> m_notifier;
    widgets::ListPageView::Value m_view = widgets::ListPageView::Value::Loading;
    QVariantList m_cards;
    int m_unread = 0;
    QString m_error;
    std::optional<NotificationType> m_type;
    bool m_unreadOnly = false;
    QVariantMap m_stats;
    QVariantMap m_settings;
    NotificationDialog::Value m_dialog = NotificationDialog::Value::None;
    QVariantMap m_details;
};

} // namespace tavrel::smart_notifications
