#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QVariantMap>

#include "app/core/preferences/theme_preferences.h"

namespace tavrel {

/// Whether a theme is light or dark.
enum class Brightness { light, dark };

/// `a` to `b` at `t`, channel by channel (alpha, red, green, blue), truncated to whole values.
QColor lerpColor(const QColor& a, const QColor& b, double t);

/// The WCAG contrast ratio of two opaque colours, from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

/// `ink` where it reads on `background` at `ratio`, else the nearest shade of its hue that does:
/// darker on a light background, lighter on a dark one (white or black at the end).
QColor readableShade(const QColor& ink, const QColor& background, double ratio);

/// One slot of the text theme; `height` is the line height as a multiple of `size`.
struct TextStyle {
    int size = 14;
    int weight = 400;
    double height = 1.5;
    QColor color;
    bool operator==(const TextStyle&) const = default;
    /// The font for pages: family "-apple-system" (the platform's own where that is missing).
    QFont font() const;
    QVariantMap toVariant() const;
};

// clang-format off
#define TAVREL_TEXT_SLOTS(X)                                                                                           \
    X(displayLarge)                                                                                                    \
    X(displayMedium) X(displaySmall) X(headlineLarge) X(headlineMedium) X(headlineSmall) X(titleLarge) X(titleMedium)  \
        X(titleSmall) X(bodyLarge) X(bodyMedium) X(bodySmall) X(labelLarge) X(labelMedium) X(labelSmall)
// clang-format on

/// The fifteen text styles.
struct AppTextTheme {
#define X(slot) TextStyle slot;
    TAVREL_TEXT_SLOTS(X)
#undef X
    bool operator==(const AppTextTheme&) const = default;
};

// clang-format off
#define TAVREL_SCHEME_COLORS(X)                                                                                        \
    X(primary)                                                                                                         \
    X(onPrimary) X(primaryContainer) X(secondary) X(onSecondary) X(secondaryContainer) X(error) X(onError) X(surface)  \
        X(onSurface) X(surfaceContainer) X(surfaceContainerHighest) X(surfaceVariant) X(onSurfaceVariant) X(outline)   \
            X(outlineVariant) X(shadow) X(background) X(onBackground)
// clang-format on

/// The colour scheme's roles.
struct AppColorScheme {
    Brightness brightness = Brightness::light;
#define X(role) QColor role;
    TAVREL_SCHEME_COLORS(X)
#undef X
    bool operator==(const AppColorScheme&) const = default;
};

/// The app bar of a page.
struct AppBarStyle {
    QColor background;
    QColor foreground;
    /// Elevation at rest and while content scrolls under it.
    double elevation = 0;
    double scrolledUnderElevation = 1;
    int height = 56;
    TextStyle title;
    /// Light status-bar icons (dark themes).
    bool lightStatusIcons = false;
    bool operator==(const AppBarStyle&) const = default;
};

/// Cards.
struct CardStyle {
    QColor color;
    QColor border;
    double radius = 16;
    bool operator==(const CardStyle&) const = default;
};

/// Raised, outlined and text buttons.
struct ButtonStyle {
    QColor background;
    QColor foreground;
    /// Transparent when the button has no border.
    QColor border;
    double radius = 12;
    int paddingHorizontal = 24;
    int paddingVertical = 12;
    TextStyle label;
    bool operator==(const ButtonStyle&) const = default;
};

/// Text fields.
struct InputStyle {
    QColor fill;
    QColor border;
    QColor enabledBorder;
    QColor focusedBorder;
    int focusedBorderWidth = 2;
    QColor errorBorder;
    double radius = 12;
    int paddingHorizontal = 16;
    int paddingVertical = 12;
    TextStyle label;
    TextStyle hint;
    bool operator==(const InputStyle&) const = default;
};

/// Navigation bars (plain and bottom).
struct NavigationStyle {
    QColor background;
    double elevation = 8;
    QColor selected;
    QColor unselected;
    TextStyle label;
    bool operator==(const NavigationStyle&) const = default;
};

/// A two-colour gradient from `start` (at `from`) to `end` (at `to`), in item-relative units.
struct BrandGradient {
    QColor start;
    QColor end;
    QPointF from;
    QPointF to;
    bool operator==(const BrandGradient&) const = default;
    QVariantMap toVariant() const;
};

/// An extra piece of a theme that knows how to blend with another of its kind.
class ThemeExtension {
public:
    virtual ~ThemeExtension() = default;
    bool operator==(const ThemeExtension&) const = default;
};

// clang-format off
#define TAVREL_BUTTON_COLORS(X)                                                                                        \
    X(accent)                                                                                                          \
    X(connectedAccent) X(faceHighlight) X(faceBase) X(raisedLightShadow) X(raisedDarkShadow) X(edgeHighlight)          \
        X(innerShadowDark) X(innerShadowLight) X(backdrop) X(logoColor) X(textPrimary) X(labelColor) X(accentGlow)     \
            X(progressColor) X(connectedGlow) X(connectedLabel)
// clang-format on

/// The 17 colours of the connect button and its companions.
class ConnectionButtonTheme final : public ThemeExtension {
public:
#define X(field) QColor field;
    TAVREL_BUTTON_COLORS(X)
#undef X

    static ConnectionButtonTheme light();
    static ConnectionButtonTheme dark();
    /// The values for a theme that carries none: dark ones for a dark theme, else light.
    static ConnectionButtonTheme fallbackFor(Brightness brightness);

    /// Every colour blended towards `other` at `t` when it is a ConnectionButtonTheme;
    /// this instance for any other extension.
    ConnectionButtonTheme lerp(const ThemeExtension& other, double t) const;

    bool operator==(const ConnectionButtonTheme&) const = default;
    QVariantMap toVariant() const;
};

/// The colours that several pages share beyond the scheme's roles, named by what they are for,
/// each with its light and its dark value (role, light ARGB, dark ARGB). The dark values are
/// those of the slate dark theme; the black one takes its own surfaces (see AppPalette::of).
/// Inks and the fills they are written on come in pairs that read at 4.5:1 at least: `onAccent`
/// on `accent` and on each `…Solid` fill, `onInverse` on `inverse`; `accentText` is the accent
/// as ink on surfaces; `controlBorder` is an unselected control's ring (3:1 on surfaces). An
/// on/off control is lit in `toggleOn` (a switch's track, a ticked box) and unlit in `toggleOff`
/// (a switch's track): both read at 3:1 on every surface of their theme, the lit one the accent's
/// hue and further from the surface than the grey unlit one (lighter on dark pages, deeper on
/// light ones), so that off never looks lit; `onToggle` (a knob, a tick) reads at 3:1 on both. The
/// metric colours draw charts, gauges and icons, at 3:1 on every surface of their theme (the
/// light ones a shade deeper than the dark ones); as words they are written in their `…Text`
/// shade (darker on light pages, lighter on dark ones), and under white words in their `…Solid`.
/// The invitation campaign's coral card is alike in every theme, deep enough for white words
/// over the whole gradient, and `campaignCoralMiddle` writes on its light button.
// clang-format off
#define TAVREL_PALETTE_COLORS(X) \
    X(surface, 0xFFFFFFFF, 0xFF1E293B) \
    X(surfaceRaised, 0xFFFFFFFF, 0xFF273449) \
    X(surfaceMuted, 0xFFF4F7FB, 0xFF1A2435) \
    X(surfaceNeutral, 0xFFF3F4F6, 0xFF1F2937) \
    X(selection, 0xFFEEF2FF, 0xFF2A3352) \
    X(divider, 0xFFE2E8F0, 0xFF334155) \
    X(dividerStrong, 0xFFCBD5E1, 0xFF475569) \
    X(neutralLine, 0xFFE5E7EB, 0xFF374151) \
    X(text, 0xFF111827, 0xFFF1F5F9) \
    X(textStrong, 0xFF1F2937, 0xFFE5E7EB) \
    X(textBody, 0xFF334155, 0xFFE2E8F0) \
    X(textMuted, 0xFF556477, 0xFF94A3B8) \
    X(textNeutral, 0xFF5F6673, 0xFF9CA3AF) \
    X(icon, 0xFF475569, 0xFFCBD5E1) \
    X(iconMuted, 0xFF94A3B8, 0xFFCBD5E1) \
    X(iconNeutral, 0xFF9CA3AF, 0xFF9CA3AF) \
    X(logoInk, 0xFF64748B, 0xFFE2E8F0) \
    X(onAccent, 0xFFFFFFFF, 0xFFFFFFFF) \
    X(inverse, 0xFF334155, 0xFFE2E8F0) \
    X(onInverse, 0xFFFFFFFF, 0xFF0F172A) \
    X(controlBorder, 0xFF64748B, 0xFF94A3B8) \
    X(toggleOn, 0xFF7C3AED, 0xFFA78BFA) \
    X(toggleOff, 0xFF64748B, 0xFF7A879B) \
    X(onToggle, 0xFFFFFFFF, 0xFF0F172A) \
    X(successSolid, 0xFF047857, 0xFF047857) \
    X(infoSolid, 0xFF2563EB, 0xFF2563EB) \
    X(warningSolid, 0xFFB45309, 0xFFB45309) \
    X(dangerSolid, 0xFFDC2626, 0xFFDC2626) \
    X(supportSolid, 0xFF4F46E5, 0xFF4F46E5) \
    X(neutralSolid, 0xFF4B5563, 0xFF4B5563) \
    X(accent, 0xFF7C3AED, 0xFF7C3AED) \
    X(accentText, 0xFF7C3AED, 0xFFA78BFA) \
    X(accentSoft, 0xFF8B5CF6, 0xFF8B5CF6) \
    X(accentTint, 0xFFEDE9FE, 0xFF3B2F63) \
    X(accentHalo, 0xFFF5F3FF, 0xFF2A2147) \
    X(accentBorder, 0xFFC4B5FD, 0xFF6D5BA8) \
    X(supportAccent, 0xFF6366F1, 0xFF6366F1) \
    X(action, 0xFF2563EB, 0xFF2563EB) \
    X(actionSoft, 0xFF3366E0, 0xFF3366E0) \
    X(info, 0xFF3B82F6, 0xFF3B82F6) \
    X(danger, 0xFFEF4444, 0xFFEF4444) \
    X(dangerText, 0xFFDC2626, 0xFFF87171) \
    X(dangerInk, 0xFF7F1D1D, 0xFFFECACA) \
    X(dangerTint, 0x33EF4444, 0x33EF4444) \
    X(dangerAccent, 0xFFFCA5A5, 0xFFFCA5A5) \
    X(dangerWash, 0xFFFEF2F2, 0xFF3B1219) \
    X(dangerHeading, 0xFFB91C1C, 0xFFFCA5A5) \
    X(success, 0xFF22C55E, 0xFF22C55E) \
    X(successStrong, 0xFF16A34A, 0xFF16A34A) \
    X(successTint, 0x2622C55E, 0x2622C55E) \
    X(positive, 0xFF10B981, 0xFF10B981) \
    X(warning, 0xFFF59E0B, 0xFFF59E0B) \
    X(warningText, 0xFFB45309, 0xFFFBBF24) \
    X(caution, 0xFFF97316, 0xFFF97316) \
    X(noticeFill, 0xFFFEF3C7, 0x29F59E0B) \
    X(noticeBorder, 0xFFFDE68A, 0x52F59E0B) \
    X(noticeInk, 0xFF92400E, 0xFFFCD34D) \
    X(premium, 0xFFFBBF24, 0xFFFBBF24) \
    X(premiumInk, 0xFF4A2F06, 0xFF4A2F06) \
    X(metricPrimary, 0xFF1E88E5, 0xFF2196F3) \
    X(metricPositive, 0xFF388E3C, 0xFF4CAF50) \
    X(metricPositiveTint, 0xFFE8F5E9, 0xFF1E3A24) \
    X(metricNegative, 0xFFF44336, 0xFFF44336) \
    X(metricWarning, 0xFFE65100, 0xFFFF9800) \
    X(metricSpecial, 0xFF9C27B0, 0xFFBA68C8) \
    X(metricPrimaryText, 0xFF1565C0, 0xFF90CAF9) \
    X(metricPositiveText, 0xFF1B5E20, 0xFFA5D6A7) \
    X(metricWarningText, 0xFFA14400, 0xFFFFB74D) \
    X(metricNegativeText, 0xFFC62828, 0xFFEF9A9A) \
    X(metricSpecialText, 0xFF7B1FA2, 0xFFE1BEE7) \
    X(metricPrimarySolid, 0xFF1565C0, 0xFF1565C0) \
    X(metricPositiveSolid, 0xFF2E7D32, 0xFF2E7D32) \
    X(metricWarningSolid, 0xFFB45309, 0xFFB45309) \
    X(metricNegativeSolid, 0xFFC62828, 0xFFC62828) \
    X(supportText, 0xFF4F46E5, 0xFFA5B4FC) \
    X(campaignCoralStart, 0xFFBF360C, 0xFFBF360C) \
    X(campaignCoralMiddle, 0xFFB3261E, 0xFFB3261E) \
    X(campaignCoralEnd, 0xFFA61B1B, 0xFFA61B1B) \
    X(snackbar, 0xFF323232, 0xFF323232) \
    X(hudFill, 0xF0111827, 0xF0111827) \
    X(hudLine, 0xFFE5E7EB, 0xFFE5E7EB) \
    X(scrim, 0x99000000, 0x99000000) \
    X(closeButton, 0x33000000, 0x33000000) \
    X(veil, 0x0A000000, 0x14FFFFFF) \
    X(veilStrong, 0x0D000000, 0x14FFFFFF) \
    X(veilTrack, 0x0F000000, 0x1AFFFFFF) \
    X(stripe, 0x08000000, 0x0DFFFFFF) \
    X(selectionMark, 0xFF202636, 0xFF7C3AED) \
    X(optionShadow, 0x120F172A, 0x33000000) \
    X(previewDark, 0xFF202636, 0xFF202636) \
    X(previewDarkLine, 0xFF475569, 0xFF475569) \
    X(previewLight, 0xFFFFFFFF, 0xFFFFFFFF) \
    X(previewLightLine, 0xFFE2E8F0, 0xFFE2E8F0)
// clang-format on

/// The opacities pages lay over a colour of their own (an accent, a tier colour), named by
/// use, each with its light and its dark value: dark pages need a stronger wash to show.
// clang-format off
#define TAVREL_TINT_LEVELS(X) \
    X(washSoft, 0.07, 0.10) \
    X(wash, 0.08, 0.12) \
    X(bannerFill, 0.045, 0.075) \
    X(badgeFill, 0.09, 0.12) \
    X(outline, 0.18, 0.22) \
    X(tag, 0.22, 0.14) \
    X(tierFill, 0.2, 0.08) \
    X(fieldFill, 0.42, 0.24) \
    X(line, 0.46, 0.34) \
    X(shadow, 0.10, 0.28)
// clang-format on

/// The tint levels of one brightness (`Theme.tint.wash`, …).
struct AppTints {
#define X(level, light, dark) double level = light;
    TAVREL_TINT_LEVELS(X)
#undef X
    static AppTints of(Brightness brightness);
    bool operator==(const AppTints&) const = default;
    QVariantMap toVariant() const;
};

/// The shared page colours of one brightness (`Theme.palette.danger`, …).
struct AppPalette {
#define X(role, light, dark) QColor role;
    TAVREL_PALETTE_COLORS(X)
#undef X
    /// The palette of `brightness`; `blackSurfaces` gives the black dark theme its own surfaces.
    static AppPalette of(Brightness brightness, bool blackSurfaces = false);
    bool operator==(const AppPalette&) const = default;
    QVariantMap toVariant() const;
};

/// A complete theme: colour scheme, text styles, component styles and extensions.
struct ThemeData {
    AppColorScheme colors;
    AppTextTheme text;
    QColor pageBackground;
    AppBarStyle appBar;
    CardStyle card;
    ButtonStyle raisedButton;
    ButtonStyle outlinedButton;
    ButtonStyle textButton;
    InputStyle input;
    NavigationStyle navigationBar;
    NavigationStyle bottomNavigationBar;
    QColor hintColor;
    QColor dividerColor;
    ConnectionButtonTheme connectionButton;
    AppPalette palette;
    AppTints tint;
    /// The theme-level font family (empty: the platform's).
    QString fontFamily;

    bool isDark() const { return colors.brightness == Brightness::dark; }
    /// Left centre to right centre, by this theme's brightness.
    BrandGradient adaptiveGradient() const;
    /// Top left to bottom right, by this theme's brightness.
    BrandGradient adaptiveGradientDiagonal() const;

    /// Every colour blended at `t`; sizes, weights and the brightness are `b`'s past the middle.
    static ThemeData lerp(const ThemeData& a, const ThemeData& b, double t);

    bool operator==(const ThemeData&) const = default;
    /// Nested maps for pages, keyed by the field names above.
    QVariantMap toVariant() const;
};

/// The light and dark themes for one theme mode. The dark theme is the black variant when the
/// user chose dark, and the slate variant when following the system.
class AppTheme {
public:
    explicit AppTheme(AppThemeMode mode, QString fontFamily = {})
        : m_mode(mode), m_fontFamily(std::move(fontFamily)) { }

    AppThemeMode mode() const { return m_mode; }
    ThemeData lightTheme() const;
    ThemeData darkTheme() const;

private:
    AppThemeMode m_mode;
    QString m_fontFamily;
};

/// The theme on screen: light for `light`, the black dark theme for `dark`, and for `system`
/// the slate dark theme when the system is dark, else light.
ThemeData themeFor(AppThemeMode mode, Brightness system);

} // namespace tavrel
