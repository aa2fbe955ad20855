#pragma once

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tavrel::widgets {

/// The application's named icons: each gives the asset, size and colour that
/// `AppSvgIcon { icon: AppIcons.faBolt() }` draws; a caller's own size or colour wins.
class AppIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit AppIcons(QObject* parent = nullptr) : QObject(parent) { }

    /// The resource URL of an asset named like "assets/icons/lock.svg".
    Q_INVOKABLE static QString url(const QString& assetName);

    Q_INVOKABLE static QVariantMap lock(int size = 16, const QColor& color = QColor("#64748B"))
    {
        return make("assets/icons/lock.svg", size, color);
    }
    Q_INVOKABLE static QVariantMap shieldSolid()
    {
        return make("assets/icons/shield-solid.svg", 14, QColor("#64748B"));
    }
    Q_INVOKABLE static QVariantMap mobileAlt(int size = 16)
    {
        return make("assets/icons/mobile-alt.svg", size, QColor("#64748B"));
    }
    Q_INVOKABLE static QVariantMap faInfoCircle()
    {
        return make("assets/icons/fa-info-circle.svg", 10, QColor("#9CA3AF"));
    }
    Q_INVOKABLE static QVariantMap faClock() { return make("assets/icons/fa-clock.svg", 12, QColor("#9CA3AF")); }
    Q_INVOKABLE static QVariantMap faHeadset() { return make("assets/icons/fa-headset.svg", 14, Qt::white); }
    Q_INVOKABLE static QVariantMap faBolt() { return make("assets/icons/fa-bolt.svg", 14, Qt::white); }
    Q_INVOKABLE static QVariantMap faGlobe() { return make("assets/icons/fa-globe.svg", 14, Qt::white); }
    Q_INVOKABLE static QVariantMap faGift() { return make("assets/icons/fa-gift.svg", 48, Qt::white); }
    Q_INVOKABLE static QVariantMap faBoxOpen() { return make("assets/icons/fa-box-open.svg", 48, Qt::white); }
    Q_INVOKABLE static QVariantMap faBox() { return make("assets/icons/fa-box.svg", 48, Qt::white); }

private:
    static QVariantMap make(const char* asset, int size, const QColor& color)
    {
        return {{"assetName", QString::fromLatin1(asset)}, {"size", size}, {"color", color}};
    }
};

} // namespace tavrel::widgets
