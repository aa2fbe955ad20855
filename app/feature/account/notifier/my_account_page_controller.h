#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "app/feature/account/model/my_account_page_rules.h"
#include "app/core/widgets/action_gate.h"
#include "app/feature/account/notifier/account_pages_confirm.h"

namespace tavrel::account {

/// What the account page on "/my-account" decides: the avatar, the information rows, the device
/// card's view and rows, copying, retrying the list and signing another device out. It watches
/// the display record and the device list; the list's provider lives only while a page watches
/// it, so each opening fetches it afresh.
class MyAccountPageController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The display name.
    Q_PROPERTY(QString name READ name NOTIFY userChanged)
    /// The avatar's letter.
    Q_PROPERTY(QString avatarLetter READ avatarLetter NOTIFY userChanged)
    /// The membership gradient's ends, its direction and the letter's colour.
    Q_PROPERTY(QColor gradientStart READ gradientStart NOTIFY userChanged)
    Q_PROPERTY(QColor gradientEnd READ gradientEnd NOTIFY userChanged)
    Q_PROPERTY(bool gradientDiagonal READ gradientDiagonal NOTIFY userChanged)
    Q_PROPERTY(QColor initialColor READ initialColor NOTIFY userChanged)
    /// The membership badge under the name: empty for a "normal" member (no badge).
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY userChanged)
    /// The information rows as maps (label, value, copyable).
    Q_PROPERTY(QVariantList infoRows READ infoRows NOTIFY userChanged)
    /// True while the device list loads (the switcher shows its loading view).
    Q_PROPERTY(bool devicesLoading READ devicesLoading NOTIFY devicesChanged)
    /// What the device card shows.
    Q_PROPERTY(tavrel::widgets::ListPageView::Value deviceView READ deviceView NOTIFY devicesChanged)
    /// The device rows as maps (id, name, lastSeen, isSelf, iconAsset), in the service's order.
    Q_PROPERTY(QVariantList devices READ devices NOTIFY devicesChanged)
    /// True from a "踢出" until its question is answered and the sign-out of the device it asked
    /// for has ended: no other row's "踢出" asks meanwhile.
    Q_PROPERTY(bool revoking READ revoking NOTIFY revokingChanged)
public:
    explicit MyAccountPageController(QObject* parent = nullptr) : QObject(parent) { }

    QString name() const { return m_user.name; }
    QString avatarLetter() const { return account::avatarLetter(m_user); }
    QColor gradientStart() const { return membershipColours(m_user.membershipType).start; }
    QColor gradientEnd() const { return membershipColours(m_user.membershipType).end; }
    bool gradientDiagonal() const { return membershipColours(m_user.membershipType).diagonal; }
    QColor initialColor() const { return membershipColours(m_user.membershipType).initial; }
    QString badgeText() const;
    QVariantList infoRows() const;
    bool devicesLoading() const { return m_view == DeviceCardView::Loading; }
    DeviceCardView deviceView() const { return m_view; }
    QVariantList devices() const;
    const std::vector<DeviceRow>& deviceRows() const { return m_rows; }
    bool revoking() const { return m_revokeGate.running(); }

    /// Puts `value` on the clipboard; "已复制" once it is there.
    Q_INVOKABLE void copy(const QString& value);
    /// "点击重试": the list is fetched again.
    Q_INVOKABLE void retryDevices();
    /// "踢出" on the device `id`: asks first, then signs it out.
    Q_INVOKABLE void revokeDevice(qint64 id, const QString& deviceName);

    /// The copy as a task (the invokable starts it).
    QCoro::Task<> copyTask(QString value);
    /// The sign-out of a device as a task.
    QCoro::Task<> revokeDeviceTask(qint64 id, QString deviceName);

    /// Uses `container` instead of the QML engine's (tests without a page).
    void setContainer(di::Container* container);
    /// Replaces the brand dialog (tests).
    void setQuestion(AccountPageQuestion question) { m_question = std::move(question); }
    void classBegin() override { }
    void componentComplete() override;

signals:
    void userChanged();
    void devicesChanged();
    void revokingChanged();

private:
    void attach();
    void updateUser();
    void updateDevices();

    QPointer<di::Container> m_container;
    AccountPageQuestion m_question = brandQuestion();
    UserDisplayData m_user;
    DeviceCardView m_view = DeviceCardView::Loading;
    std::vector<DeviceRow> m_rows;
    std::vector<di::Subscription> m_subscriptions;
    /// "踢出": one question, and one sign-out of a device, per click, however it is repeated.
    widgets::ActionGate m_revokeGate{[this] { emit revokingChanged(); }};
};

} // namespace tavrel::account
