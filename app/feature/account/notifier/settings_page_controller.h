#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "app/feature/account/notifier/account_pages_confirm.h"

namespace tavrel::account {

/// What the settings page on "/settings" decides: the theme row's label follows the stored mode,
/// the DNS row shows when the DNS choices are enabled, and the two account actions ask first.
class SettingsPageController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The theme mode now: 0 light, 1 dark, 2 system.
    Q_PROPERTY(int themeMode READ themeMode NOTIFY themeModeChanged)
    /// Whether the DNS row shows.
    Q_PROPERTY(bool dnsEnabled READ dnsEnabled CONSTANT)
public:
    explicit SettingsPageController(QObject* parent = nullptr) : QObject(parent) { }

    int themeMode() const { return m_themeMode; }
    bool dnsEnabled() const;

    /// "退出账号": asks, then signs out here and at the service (the local sign-in ends also
    /// when the service cannot be reached). Nothing while the session's ending runs.
    Q_INVOKABLE void logout();
    /// "注销账号": asks, then opens the closing page. Sends nothing. Nothing while the session's
    /// ending runs.
    Q_INVOKABLE void deleteAccount();

    /// The sign-out as a task (the invokable starts it).
    QCoro::Task<> logoutTask();
    /// The closing question as a task.
    QCoro::Task<> deleteAccountTask();

    /// Uses `container` instead of the QML engine's (tests without a page).
    void setContainer(di::Container* container);
    /// Replaces the brand dialog (tests).
    void setQuestion(AccountPageQuestion question) { m_question = std::move(question); }
    void classBegin() override { }
    void componentComplete() override;

signals:
    void themeModeChanged();

private:
    void attach();
    void updateThemeMode();

    QPointer<di::Container> m_container;
    AccountPageQuestion m_question = brandQuestion();
    int m_themeMode = 0;
    di::Subscription m_theme;
};

} // namespace tavrel::account
