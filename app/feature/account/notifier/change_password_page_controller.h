#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "app/core/widgets/action_gate.h"
#include "base/di/container.h"

namespace tavrel::auth {

/// The change-password page on "/change-password": current, new and repeated password, the
/// strength meter, the sign-out-other-devices choice and the change request, after whose
/// success the session ends here too.
class ChangePasswordPageController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The three texts are never logged or shown.
    Q_PROPERTY(QString currentPassword READ currentPassword WRITE setCurrentPassword NOTIFY textsChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY textsChanged)
    Q_PROPERTY(QString confirmation READ confirmation WRITE setConfirmation NOTIFY textsChanged)
    /// Sign out the account's other devices with the change; on when the page opens.
    Q_PROPERTY(bool offline READ offline WRITE setOffline NOTIFY offlineChanged)
    /// A change request runs, or the page is signing out after a success.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(int strengthScore READ strengthScore NOTIFY strengthChanged)
    Q_PROPERTY(QString strengthText READ strengthText NOTIFY strengthChanged)
    Q_PROPERTY(QColor strengthColor READ strengthColor NOTIFY strengthChanged)
    /// The password has been rated since the page opened: until then the meter is drawn in the
    /// theme's neutral hint colour (a fixed grey would not read on every theme).
    Q_PROPERTY(bool strengthRated READ strengthRated NOTIFY strengthChanged)
public:
    explicit ChangePasswordPageController(QObject* parent = nullptr);

    QString currentPassword() const { return m_current; }
    void setCurrentPassword(const QString& value);
    QString newPassword() const { return m_new; }
    void setNewPassword(const QString& value);
    QString confirmation() const { return m_confirmation; }
    void setConfirmation(const QString& value);
    bool offline() const { return m_offline; }
    void setOffline(bool value);
    bool busy() const { return m_submitGate.running(); }
    int strengthScore() const { return m_strengthScore; }
    QString strengthText() const { return m_strengthText; }
    QColor strengthColor() const { return m_strengthColor; }
    bool strengthRated() const { return m_strengthRated; }

    /// The row and its switch.
    Q_INVOKABLE void toggleOffline() { setOffline(!m_offline); }
    /// "确认修改".
    Q_INVOKABLE void submit();
    /// The back arrow: nothing while busy; otherwise pops when the router can, else "/".
    Q_INVOKABLE void goBack();

    /// Uses `container` instead of the QML engine's (tests without a page).
    void setContainer(di::Container* container) { m_container = container; }
    void classBegin() override { }
    void componentComplete() override;

signals:
    void textsChanged();
    void offlineChanged();
    void busyChanged();
    void strengthChanged();

private:
    QCoro::Task<> submitTask(QString current, QString next, QString again, bool offline,
                             widgets::ActionGate::Ticket ticket);

    QPointer<di::Container> m_container;
    QString m_current;
    QString m_new;
    QString m_confirmation;
    bool m_offline = true;
    /// "确认修改": one request per click, none while one runs.
    widgets::ActionGate m_submitGate{[this] { emit busyChanged(); }};
    int m_strengthScore = 0;
    QString m_strengthText = QStringLiteral("密码强度");
    QColor m_strengthColor = QColor(0x94, 0xA3, 0xB8);
    bool m_strengthRated = false;
};

} // namespace tavrel::auth
