#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "base/di/container.h"
#include "app/core/vpn/vpn_connection_state.h"
#include "app/feature/home/notifier/home_controller.h"

namespace tavrel::home {

/// The home page's logic for QML: it runs the start-up checks once the page is drawn, decides
/// taps, and tells the page which dialogs to open. The page instantiates it and sets
/// `page` (itself), `drawerOpen` and `dialogOpen`.
class HomePageController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The page item: its window decides "after the next frame", its life "still mounted".
    Q_PROPERTY(QQuickItem* page READ page WRITE setPage NOTIFY pageChanged)
    /// The main screen's drawer is open.
    Q_PROPERTY(bool drawerOpen READ drawerOpen WRITE setDrawerOpen NOTIFY drawerOpenChanged)
    /// One of the page's own dialogs or sheets, or a page it opened over itself, is up.
    Q_PROPERTY(bool dialogOpen READ dialogOpen WRITE setDialogOpen NOTIFY dialogOpenChanged)
    /// The page's route is the router's top entry.
    Q_PROPERTY(bool onTop READ onTop NOTIFY onTopChanged)
    /// The connection is up: the speed figures show.
    Q_PROPERTY(bool connected READ connected NOTIFY connectionChanged)
    /// The active memberships (isPermanent, groupId, displayText, expiryText, …), best first.
    Q_PROPERTY(QVariantList memberships READ memberships NOTIFY membershipsChanged)
    /// Refreshing the user record failed: the sync banner shows.
    Q_PROPERTY(bool userSyncError READ userSyncError NOTIFY userSyncChanged)
    /// A user-sync retry runs.
    Q_PROPERTY(bool userSyncRetrying READ userSyncRetrying NOTIFY userSyncChanged)
    /// The home notice (title, contentHtml, h5Url), an empty map when there is none.
    Q_PROPERTY(QVariant notice READ noticeVariant NOTIFY noticeChanged)
public:
    explicit HomePageController(QObject* parent = nullptr);
    ~HomePageController() override;

    QQuickItem* page() const { return m_page; }
    void setPage(QQuickItem* page);
    bool drawerOpen() const { return m_drawerOpen; }
    void setDrawerOpen(bool open);
    bool dialogOpen() const { return m_dialogOpen; }
    void setDialogOpen(bool open);
    bool onTop() const;
    bool connected() const { return m_state.is<vpn::VpnConnectionState::Connected>(); }
    QVariantList memberships() const { return m_memberships; }
    bool userSyncError() const { return m_userSyncError; }
    bool userSyncRetrying() const { return m_logic && m_logic->userSyncRetrying(); }
    QVariantMap notice() const { return m_notice; }
    QVariant noticeVariant() const { return m_notice; }

    /// The connect button's accepted tap, for the state the page shows.
    Q_INVOKABLE void toggle();
    /// The sync banner's "重试".
    Q_INVOKABLE void retryUserSync();
    /// The membership-required dialog's "立即开通"; `group` is a number or undefined.
    Q_INVOKABLE void upgrade(const QVariant& group);
    /// The invitation dialog's "立即邀请".
    Q_INVOKABLE void inviteChosen();
    /// The invitation dialog's "不再提示": true once the wish is stored.
    Q_INVOKABLE bool neverPromptChosen();
    /// The invitation dialog closed.
    Q_INVOKABLE void inviteClosed();

    /// The logic behind the page (null before the page is complete).
    HomeController* logic() const { return m_logic; }

    void classBegin() override { }
    void componentComplete() override;

signals:
    void pageChanged();
    void drawerOpenChanged();
    void dialogOpenChanged();
    void onTopChanged();
    void connectionChanged();
    void membershipsChanged();
    void userSyncChanged();
    void noticeChanged();
    /// Open the membership-required dialog; `group` is a number or undefined.
    void permissionDialogRequested(int code, const QString& message, const QVariant& group);
    /// Open the free-membership claim dialog.
    void freeMemberClaimRequested(int durationMinutes);
    /// Open the invitation dialog and report its actions back.
    void inviteGuideRequested();

private:
    HomeDeps makeDeps();
    void afterFrame(std::function<void()> fn);
    void setConnectionState(const vpn::VpnConnectionState& state);

    QPointer<di::Container> m_container;
    QPointer<QQuickItem> m_page;
    QPointer<HomeController> m_logic;
    bool m_drawerOpen = false;
    bool m_dialogOpen = false;
    std::optional<quint64> m_entryKey;
    vpn::VpnConnectionState m_state;
    QVariantList m_memberships;
    bool m_userSyncError = false;
    QVariantMap m_notice;
    std::vector<di::Subscription> m_subscriptions;
    QMetaObject::Connection m_routerConnection;
};

} // namespace tavrel::home
