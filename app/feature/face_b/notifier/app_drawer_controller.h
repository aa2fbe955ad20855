#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "app/core/widgets/action_gate.h"
#include "base/di/container.h"
#include "app/feature/face_b/notifier/app_drawer_logic.h"
#include "app/feature/version_update/notifier/version_check_status.h"

namespace tavrel::face_b {

/// The chip's look for a status: label, leading mark, tone; disabled while checking or while
/// the update dialog shows.
VersionChipModel versionChipModel(version_update::VersionCheckStatus status, bool dialogVisible,
                                  const QString& version);

/// What the drawer decides: the header lines, the membership cards, the announcement badge, the
/// version chip, and the logout, share, customer-service and version-check actions. It lives
/// with the drawer's contents, which exist only while the drawer shows.
class AppDrawerController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The header's lines; an empty text is an absent line. The display name.
    Q_PROPERTY(QString headerName READ headerName NOTIFY headerChanged)
    /// "ID: " and the user id.
    Q_PROPERTY(QString headerUserId READ headerUserId NOTIFY headerChanged)
    /// The bare invitation code.
    Q_PROPERTY(QString headerInviteCode READ headerInviteCode NOTIFY headerChanged)
    /// "手机：" and the masked phone.
    Q_PROPERTY(QString headerPhone READ headerPhone NOTIFY headerChanged)
    /// "邮箱：" and the address.
    Q_PROPERTY(QString headerEmail READ headerEmail NOTIFY headerChanged)
    /// The active memberships as maps (isActive, isPermanent, groupId, displayText, expiryText).
    /// Published only when the set changes, so the carousel keeps its page while other
    /// providers notify.
    Q_PROPERTY(QVariantList memberships READ memberships NOTIFY membershipsChanged)
    /// The badge of "系统公告"; empty for none.
    Q_PROPERTY(QString announcementBadge READ announcementBadge NOTIFY badgeChanged)
    /// True while the share action runs.
    Q_PROPERTY(bool isSharing READ isSharing NOTIFY isSharingChanged)
    /// False while the application information loads or failed: no chip then.
    Q_PROPERTY(bool versionVisible READ versionVisible NOTIFY versionChanged)
    /// The chip's leading mark.
    Q_PROPERTY(tavrel::face_b::VersionMark::Value versionMark READ versionMark NOTIFY versionChanged)
    Q_PROPERTY(QString versionLabel READ versionLabel NOTIFY versionChanged)
    /// The colour of the chip's mark and label.
    Q_PROPERTY(tavrel::face_b::VersionTone::Value versionTone READ versionTone NOTIFY versionChanged)
    Q_PROPERTY(bool versionEnabled READ versionEnabled NOTIFY versionChanged)
    /// The rows in their groups, as maps: key, icon, title, `badged` (shows the announcement
    /// badge) and `sharing` (busy while the share action runs).
    Q_PROPERTY(QVariantList menuGroups READ menuGroups CONSTANT)
public:
    explicit AppDrawerController(QObject* parent = nullptr) : QObject(parent) { }

    QString headerName() const { return m_header.name; }
    QString headerUserId() const { return m_header.userId; }
    QString headerInviteCode() const { return m_header.inviteCode; }
    QString headerPhone() const { return m_header.phone; }
    QString headerEmail() const { return m_header.email; }
    QVariantList memberships() const;
    QString announcementBadge() const { return m_badge.value_or(QString()); }
    bool isSharing() const { return m_isSharing; }
    bool versionVisible() const { return m_version.has_value(); }
    VersionMark::Value versionMark() const { return m_chip.mark; }
    QString versionLabel() const { return m_chip.label; }
    VersionTone::Value versionTone() const { return m_chip.tone; }
    bool versionEnabled() const { return m_chip.enabled; }
    QVariantList menuGroups() const;

    /// A tap on the row `key` (drawerTap): closes the drawer and opens the row's page, or runs
    /// the row's own action. Nothing for a key no row has.
    Q_INVOKABLE void activate(const QString& key);
    /// A tap on the header: closes the drawer and opens the account page.
    Q_INVOKABLE void openAccount();

    /// "退出登录": confirm, close, sign out locally whatever the service says.
    Q_INVOKABLE void logout();
    /// "分享给好友": ignored while one runs.
    Q_INVOKABLE void share();
    /// "在线客服": closes the drawer, then opens the customer-service page when a URL comes.
    Q_INVOKABLE void openCustomerService();
    /// A tap on the version chip: a manual check unless one runs or the dialog shows.
    Q_INVOKABLE void checkVersion();

    /// Uses `container` instead of the QML engine's (tests without a page).
    void setContainer(di::Container* container);
    void classBegin() override { }
    void componentComplete() override;

    /// The share action as a task (the invokable starts it).
    QCoro::Task<> shareTask();
    /// The customer-service action as a task.
    QCoro::Task<> customerServiceTask();
    /// The manual version check as a task.
    QCoro::Task<> checkVersionTask();

signals:
    void headerChanged();
    void membershipsChanged();
    void badgeChanged();
    void isSharingChanged();
    void versionChanged();
    /// The drawer closes (when it shows).
    void closeRequested();

private:
    void attach();
    void updateHeader();
    void updateBadge();
    void updateVersion();
    void setSharing(bool sharing);

    QPointer<di::Container> m_container;
    DrawerHeaderLines m_header;
    std::vector<MembershipDetails> m_memberships;
    std::optional<QString> m_badge;
    std::optional<QString> m_version;
    VersionChipModel m_chip;
    bool m_isSharing = false;
    std::vector<di::Subscription> m_subscriptions;
    /// The drawer's rows and version chip: one click starts one thing, and a share, a
    /// customer-service address or a version check runs to its end before another starts.
    widgets::ActionGate m_gate;
};

/// The customer-service failure toast: it outlives the drawer, which closes before the address
/// is ready. A failure replaces any toast with its message and then resets the state to idle
/// (so the next tap reports again); idle hides toasts, except the idle of that reset, which
/// would otherwise take the failure toast straight away.
class CustomerServiceToastListener : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
public:
    explicit CustomerServiceToastListener(QObject* parent = nullptr) : QObject(parent) { }

    /// Uses `container` instead of the QML engine's (tests without a page).
    void setContainer(di::Container* container);
    void classBegin() override { }
    void componentComplete() override;

private:
    void attach();

    QPointer<di::Container> m_container;
    di::Subscription m_subscription;
    bool m_ownReset = false;
};

} // namespace tavrel::face_b
