#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

#include "base/di/container.h"

namespace tavrel::desktop {

class DesktopConnectionErrorNotice;

/// The home page's connection-error notice: follows the VPN connection's state and says when
/// its dialog shows and with which text. Whether anything covers the page it is judged when a
/// new error is about to show, by the one rule of `qml::pageCovered`.
class DesktopConnectionErrorNoticeController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The page the notice sits on.
    Q_PROPERTY(QQuickItem* page MEMBER m_page NOTIFY pageChanged)
    /// Set by the page: its route is the router's top entry.
    Q_PROPERTY(bool routeOnTop MEMBER m_routeOnTop NOTIFY pageChanged)
    /// Set by the page: one of its own dialogs or sheets, or a page it opened over itself, is up.
    Q_PROPERTY(bool ownLayersOpen MEMBER m_ownLayersOpen NOTIFY pageChanged)
    /// True while the dialog shows.
    Q_PROPERTY(bool showing READ showing NOTIFY dialogChanged)
    /// The translation keys of the dialog's title and text.
    Q_PROPERTY(QString titleKey READ titleKey NOTIFY dialogChanged)
    Q_PROPERTY(QString textKey READ textKey NOTIFY dialogChanged)
    /// The dialog offers the region list (the chosen line is gone).
    Q_PROPERTY(bool offersRegionList READ offersRegionList NOTIFY dialogChanged)
public:
    explicit DesktopConnectionErrorNoticeController(QObject* parent = nullptr);
    ~DesktopConnectionErrorNoticeController() override;

    /// Nothing covers the page now.
    bool pageOnTop() const;
    bool showing() const { return bool(m_closed); }
    QString titleKey() const { return m_titleKey; }
    QString textKey() const { return m_textKey; }
    bool offersRegionList() const { return m_offersRegionList; }

    /// The dialog's button or barrier closed it; a withdrawn line it told of stops being the
    /// choice: automatic selection takes its place.
    Q_INVOKABLE void dismiss();
    /// Closes the dialog and opens the region list.
    Q_INVOKABLE void openRegionList();

    void classBegin() override { }
    void componentComplete() override;

signals:
    void pageChanged();
    void dialogChanged();

private:
    QPointer<di::Container> m_container;
    std::unique_ptr<DesktopConnectionErrorNotice> m_notice;
    di::Subscription m_subscription;
    QPointer<QQuickItem> m_page;
    bool m_routeOnTop = true;
    bool m_ownLayersOpen = false;
    QString m_titleKey;
    QString m_textKey;
    bool m_offersRegionList = false;
    /// The withdrawn line the open dialog tells of.
    std::optional<QString> m_goneLine;
    std::function<void()> m_closed;
};

} // namespace tavrel::desktop
