#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

#include "app/core/di/container.h"

namespace tavrel::desktop {

class DesktopConnectionErrorNotice;

/// The home page's connection-error notice: follows the VPN connection's state and says when
/// its dialog shows and with which text. The page reports whether it is the topmost route.
class DesktopConnectionErrorNoticeController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// Set by the page: true while nothing covers it.
    Q_PROPERTY(bool pageOnTop READ pageOnTop WRITE setPageOnTop NOTIFY pageOnTopChanged)
    /// True while the dialog shows.
    Q_PROPERTY(bool showing READ showing NOTIFY dialogChanged)
    /// The translation key of the dialog's text.
    Q_PROPERTY(QString textKey READ textKey NOTIFY dialogChanged)
public:
    explicit DesktopConnectionErrorNoticeController(QObject* parent = nullptr);
    ~DesktopConnectionErrorNoticeController() override;

    bool pageOnTop() const { return m_pageOnTop; }
    void setPageOnTop(bool onTop);
    bool showing() const { return bool(m_closed); }
    QString textKey() const { return m_textKey; }

    /// The dialog's button or barrier closed it.
    Q_INVOKABLE void dismiss();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void pageOnTopChanged();
    void dialogChanged();

private:
    QPointer<di::Container> m_container;
    std::unique_ptr<DesktopConnectionErrorNotice> m_notice;
    di::Subscription m_subscription;
    bool m_pageOnTop = true;
    QString m_textKey;
    std::function<void()> m_closed;
};

} // namespace tavrel::desktop
