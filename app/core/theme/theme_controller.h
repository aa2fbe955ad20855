#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "base/di/container.h"
#include "app/core/theme/app_theme.h"

class QQmlEngine;
class QJSEngine;

namespace tavrel {

/// The system's light or dark appearance, followed while the theme mode is `system`.
class SystemBrightness : public di::Notifier<Brightness> {
public:
    /// Reads the application palette now and again whenever it changes.
    SystemBrightness();
    /// The palette's window colour decides: dark when its lightness is below the middle.
    static Brightness current();

private:
};

extern const di::NotifierProvider<SystemBrightness> systemBrightnessProvider;

/// The theme on screen for pages (`Theme.colors.primary`, `Theme.text.bodyMedium.font`, …).
/// A change of theme mode or of the system's appearance blends every colour to the new theme
/// over 200 ms, linearly.
class ThemeController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    /// True while the theme on screen is a dark one.
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    /// The colour scheme's roles.
    Q_PROPERTY(QVariant colors READ colorsVariant NOTIFY changed)
    /// The fifteen text styles: each has size, weight, height, color and font.
    Q_PROPERTY(QVariant text READ textVariant NOTIFY changed)
    /// The background of pages.
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY changed)
    /// Component styles: appBar, card, raisedButton, outlinedButton, textButton, input,
    /// navigationBar, bottomNavigationBar, hintColor, dividerColor.
    Q_PROPERTY(QVariant components READ componentsVariant NOTIFY changed)
    /// The connect button's 17 colours.
    Q_PROPERTY(QVariant connectionButton READ connectionButtonVariant NOTIFY changed)
    /// The colours several pages share, named by use (`Theme.palette.textMuted`), by the theme on
    /// screen.
    Q_PROPERTY(QVariant palette READ paletteVariant NOTIFY changed)
    /// The opacities pages lay over colours of their own (`Theme.tint.wash`).
    Q_PROPERTY(QVariant tint READ tintVariant NOTIFY changed)
    /// The brand gradient left to right (start, end, x1, y1, x2, y2).
    Q_PROPERTY(QVariant adaptiveGradient READ adaptiveGradientVariant NOTIFY changed)
    /// The brand gradient top left to bottom right.
    Q_PROPERTY(QVariant adaptiveGradientDiagonal READ adaptiveGradientDiagonalVariant NOTIFY changed)
public:
    static constexpr int kAnimationMs = 200;

    explicit ThemeController(di::Container& container, QObject* parent = nullptr);

    static ThemeController* create(QQmlEngine* qml, QJSEngine* js);

    /// The theme the screen is moving to (or shows, once the blend is over).
    const ThemeData& target() const { return m_to; }
    /// The theme on screen right now.
    const ThemeData& current() const { return m_current; }
    /// Ends a running blend at the target.
    void finishAnimation();

    bool dark() const { return m_current.isDark(); }
    QVariantMap colors() const { return m_variant.value("colors").toMap(); }
    QVariantMap text() const { return m_variant.value("text").toMap(); }
    QColor pageBackground() const { return m_current.pageBackground; }
    QVariantMap components() const { return m_components; }
    QVariantMap connectionButton() const { return m_variant.value("connectionButton").toMap(); }
    QVariantMap palette() const { return m_variant.value("palette").toMap(); }
    QVariantMap tint() const { return m_variant.value("tint").toMap(); }
    QVariantMap adaptiveGradient() const { return m_variant.value("adaptiveGradient").toMap(); }
    QVariantMap adaptiveGradientDiagonal() const { return m_variant.value("adaptiveGradientDiagonal").toMap(); }

    // Pages read the groups as plain JavaScript objects.
    QVariant colorsVariant() const { return colors(); }
    QVariant textVariant() const { return text(); }
    QVariant componentsVariant() const { return components(); }
    QVariant connectionButtonVariant() const { return connectionButton(); }
    QVariant paletteVariant() const { return palette(); }
    QVariant tintVariant() const { return tint(); }
    QVariant adaptiveGradientVariant() const { return adaptiveGradient(); }
    QVariant adaptiveGradientDiagonalVariant() const { return adaptiveGradientDiagonal(); }

    /// A colour of a page's own (a tier's, a membership's) as words on `background`: see
    /// `tavrel::readableShade`, at `ratio` (by default 4.5:1 with a margin for thin strokes; more
    /// where the words are drawn faded). Pages pass a themed background, so the binding follows
    /// the theme.
    Q_INVOKABLE QColor readableShade(const QColor& ink, const QColor& background, double ratio = 5.0) const
    {
        return tavrel::readableShade(ink, background, ratio);
    }

signals:
    void changed();

private:
    void retarget();
    void show(const ThemeData& theme);

    QPointer<di::Container> m_container;
    di::Subscription m_modeSubscription;
    di::Subscription m_systemSubscription;
    QVariantAnimation m_animation;
    ThemeData m_from;
    ThemeData m_to;
    ThemeData m_current;
    QVariantMap m_variant;
    QVariantMap m_components;
};

} // namespace tavrel
