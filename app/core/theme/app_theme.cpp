#include "app_theme.h"

#include <algorithm>
#include <cmath>

#include "app/core/theme/interface_fonts.h"

namespace tavrel {

namespace {

QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

const QColor kWhite = argb(0xFFFFFFFF);
const QColor kBlack = argb(0xFF000000);
const QColor kViolet = argb(0xFF7C3AED);
const QColor kInk = argb(0xFF0F172A);
const QColor kSnow = argb(0xFFF1F5F9);
const QColor kMist = argb(0xFFCBD5E1);
const QColor kSlate400 = argb(0xFF94A3B8);
const QColor kSlate500 = argb(0xFF64748B);
const QColor kSlate600 = argb(0xFF475569);
const QColor kSlate700 = argb(0xFF334155);
const QColor kSlate800 = argb(0xFF1E293B);
const QColor kBorder = argb(0xFFE2E8F0);
const QColor kRed = argb(0xFFEF4444);

/// The two dark variants.
enum class DarkVariant { slate, black };

AppTextTheme textTheme(Brightness brightness)
{
    const bool dark = brightness == Brightness::dark;
    auto style = [](int size, int weight, double height, QColor color) {
        return TextStyle{size, weight, height, color};
    };
    const QColor strong = dark ? kSnow : kInk;
    const QColor mid = dark ? kMist : kInk;
    const QColor soft = dark ? kSlate400 : kSlate500;
    const QColor faint = dark ? kSlate500 : kSlate400;
    AppTextTheme t;
    t.displayLarge = style(32, 700, 1.2, strong);
    t.displayMedium = style(24, 700, 1.3, strong);
    t.displaySmall = style(20, 600, 1.4, strong);
    t.headlineLarge = style(18, 600, 1.4, strong);
    t.headlineMedium = style(16, 500, 1.5, strong);
    t.headlineSmall = style(14, 500, 1.5, strong);
    t.titleLarge = style(16, 500, 1.5, strong);
    t.titleMedium = style(14, 500, 1.5, strong);
    t.titleSmall = style(14, 500, 1.4, mid);
    t.bodyLarge = style(16, 400, 1.5, strong);
    t.bodyMedium = style(14, 400, 1.5, mid);
    t.bodySmall = style(12, 400, 1.4, soft);
    t.labelLarge = style(14, 500, 1.4, mid);
    t.labelMedium = style(12, 500, 1.3, soft);
    t.labelSmall = style(10, 500, 1.2, faint);
    return t;
}

AppColorScheme lightScheme()
{
    AppColorScheme c;
    c.brightness = Brightness::light;
    c.primary = kViolet;
    c.onPrimary = kWhite;
    c.primaryContainer = argb(0xFFA855F7);
    c.secondary = kSlate600;
    c.onSecondary = kInk;
    c.secondaryContainer = kSnow;
    c.error = kRed;
    c.onError = kWhite;
    c.surface = kWhite;
    c.onSurface = kInk;
    // The Material 3 baseline where the light theme names no value.
    c.surfaceContainer = argb(0xFFF3EDF7);
    c.surfaceContainerHighest = kSnow;
    c.surfaceVariant = argb(0xFFE7E0EC);
    c.onSurfaceVariant = argb(0xFF49454F);
    c.outline = kBorder;
    c.outlineVariant = argb(0xFFCAC4D0);
    c.shadow = argb(0x1A000000);
    c.background = kWhite;
    c.onBackground = kBlack;
    return c;
}

AppColorScheme darkScheme(DarkVariant variant)
{
    const bool black = variant == DarkVariant::black;
    AppColorScheme c;
    c.brightness = Brightness::dark;
    c.primary = kViolet;
    c.onPrimary = kWhite;
    c.primaryContainer = argb(0xFF6D28D9);
    c.secondary = kMist;
    c.onSecondary = kSnow;
    c.secondaryContainer = kSlate700;
    c.error = kRed;
    c.onError = kWhite;
    c.surface = black ? kBlack : kSlate800;
    c.onSurface = kSnow;
    c.surfaceContainer = black ? kInk : kSlate600;
    c.surfaceContainerHighest = black ? kSlate800 : kSlate700;
    c.surfaceVariant = kSlate700;
    c.onSurfaceVariant = kMist;
    c.outline = kSlate600;
    c.outlineVariant = argb(0xFF374151);
    c.shadow = argb(0x1A000000);
    c.background = argb(0xFF121212);
    c.onBackground = kWhite;
    return c;
}

ThemeData buildTheme(Brightness brightness, DarkVariant variant, const QString& fontFamily)
{
    const bool dark = brightness == Brightness::dark;
    const bool black = dark && variant == DarkVariant::black;
    ThemeData t;
    t.fontFamily = fontFamily;
    t.colors = dark ? darkScheme(variant) : lightScheme();
    t.text = textTheme(brightness);
    t.pageBackground = !dark ? argb(0xFFF8FAFC) : (black ? kBlack : kInk);

    const QColor strong = dark ? kSnow : kInk;
    t.appBar.background = dark ? t.colors.surface : kWhite;
    t.appBar.foreground = strong;
    t.appBar.title = TextStyle{16, 500, 1.5, strong};
    t.appBar.lightStatusIcons = dark;

    t.card.color = !dark ? kWhite : (black ? kInk : kSlate800);
    t.card.border = dark ? kSlate700 : kSnow;

    const TextStyle buttonLabel{14, 600, 1.2, kWhite};
    t.raisedButton = ButtonStyle{kViolet, kWhite, Qt::transparent, 12, 24, 12, buttonLabel};
    TextStyle outlinedLabel = buttonLabel;
    outlinedLabel.color = strong;
    t.outlinedButton = ButtonStyle{Qt::transparent, strong, dark ? kSlate600 : kBorder, 12, 24, 12, outlinedLabel};
    // A text button is ink on whatever surface it sits on: the violet itself reads at 2.5:1 on
    // the dark cards, so the dark themes write it lighter (the palette's `accentText`).
    const QColor textInk = dark ? argb(0xFFA78BFA) : kViolet;
    TextStyle textLabel = buttonLabel;
    textLabel.color = textInk;
    t.textButton = ButtonStyle{Qt::transparent, textInk, Qt::transparent, 8, 16, 8, textLabel};

    t.input.fill = !dark ? kWhite : (black ? kInk : kSlate700);
    t.input.border = dark ? kSlate600 : kBorder;
    t.input.enabledBorder = dark ? kSlate700 : kSnow;
    t.input.focusedBorder = kViolet;
    t.input.errorBorder = kRed;
    t.input.label = TextStyle{12, 500, 1.3, dark ? kMist : kSlate500};
    t.input.hint = TextStyle{14, 400, 1.5, dark ? kSlate500 : kSlate400};

    const QColor barBackground = dark ? t.colors.surface : kWhite;
    t.navigationBar =
        NavigationStyle{barBackground, 8, kViolet, kSlate400, TextStyle{10, 500, 1.2, dark ? kMist : kSlate400}};
    t.bottomNavigationBar =
        NavigationStyle{barBackground, 8, kViolet, dark ? kSlate500 : kSlate400, TextStyle{10, 500, 1.2, kSlate400}};

    // Material 3's own hint and divider colours in the light theme.
    t.hintColor = dark ? kSlate500 : argb(0x99000000);
    t.dividerColor = dark ? kSlate700 : t.colors.outlineVariant;
    t.connectionButton = dark ? ConnectionButtonTheme::dark() : ConnectionButtonTheme::light();
    t.palette = AppPalette::of(brightness, black);
    t.tint = AppTints::of(brightness);
    return t;
}

TextStyle lerpStyle(const TextStyle& a, const TextStyle& b, double t)
{
    TextStyle out = t < 0.5 ? a : b;
    out.color = lerpColor(a.color, b.color, t);
    return out;
}

ButtonStyle lerpButton(const ButtonStyle& a, const ButtonStyle& b, double t)
{
    ButtonStyle out = t < 0.5 ? a : b;
    out.background = lerpColor(a.background, b.background, t);
    out.foreground = lerpColor(a.foreground, b.foreground, t);
    out.border = lerpColor(a.border, b.border, t);
    out.label = lerpStyle(a.label, b.label, t);
    return out;
}

NavigationStyle lerpNavigation(const NavigationStyle& a, const NavigationStyle& b, double t)
{
    NavigationStyle out = t < 0.5 ? a : b;
    out.background = lerpColor(a.background, b.background, t);
    out.selected = lerpColor(a.selected, b.selected, t);
    out.unselected = lerpColor(a.unselected, b.unselected, t);
    out.label = lerpStyle(a.label, b.label, t);
    return out;
}

QVariantMap buttonVariant(const ButtonStyle& s)
{
    return {{"background", s.background},
            {"foreground", s.foreground},
            {"border", s.border},
            {"radius", s.radius},
            {"paddingHorizontal", s.paddingHorizontal},
            {"paddingVertical", s.paddingVertical},
            {"label", s.label.toVariant()}};
}

QVariantMap navigationVariant(const NavigationStyle& s)
{
    return {{"background", s.background},
            {"elevation", s.elevation},
            {"selected", s.selected},
            {"unselected", s.unselected},
            {"label", s.label.toVariant()}};
}

} // namespace

QColor lerpColor(const QColor& a, const QColor& b, double t)
{
    auto channel = [t](int x, int y) { return std::clamp(int(x + (y - x) * t), 0, 255); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableShade(const QColor& ink, const QColor& background, double ratio)
{
    const bool darkBackground = contrastRatio(background, Qt::black) < contrastRatio(background, Qt::white);
    const QColor end = darkBackground ? QColor(Qt::white) : QColor(Qt::black);
    if (contrastRatio(ink, background) >= ratio) return ink;
    // Towards the end colour in small steps, so the shade keeps as much of the hue as it can.
    for (int step = 1; step <= 50; ++step) {
        const QColor shade = lerpColor(ink, end, step / 50.0);
        if (contrastRatio(shade, background) >= ratio) return shade;
    }
    return end;
}

QFont TextStyle::font() const
{
    QFont f;
    // The named family where the platform has it, else the interface's own, with its Han faces.
    f.setFamilies(QStringList{QStringLiteral("-apple-system")} + theme::uiFallbackFamilies());
    f.setPixelSize(size);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QVariantMap TextStyle::toVariant() const
{
    return {{"size", size}, {"weight", weight}, {"height", height}, {"color", color}, {"font", font()}};
}

QVariantMap BrandGradient::toVariant() const
{
    return {{"start", start}, {"end", end}, {"x1", from.x()}, {"y1", from.y()}, {"x2", to.x()}, {"y2", to.y()}};
}

ConnectionButtonTheme ConnectionButtonTheme::light()
{
    ConnectionButtonTheme c;
    c.accent = argb(0xFF4A4D8B);
    c.connectedAccent = argb(0xFF44A334);
    c.faceHighlight = kWhite;
    c.faceBase = argb(0xFFF8FAFC);
    c.raisedLightShadow = kWhite;
    c.raisedDarkShadow = argb(0xFFA3B1C6);
    c.edgeHighlight = argb(0xFFA3B1C6);
    c.innerShadowDark = argb(0xFFA3B1C6);
    c.innerShadowLight = kWhite;
    c.backdrop = argb(0xFFF8FAFC);
    c.logoColor = kSlate500;
    c.textPrimary = kInk;
    c.labelColor = kSlate600;
    c.accentGlow = argb(0xFF9B6BFF);
    c.progressColor = argb(0xFF0EA5E9);
    c.connectedGlow = argb(0xFF10B981);
    c.connectedLabel = argb(0xFF047857);
    return c;
}

ConnectionButtonTheme ConnectionButtonTheme::dark()
{
    ConnectionButtonTheme c;
    c.accent = argb(0xFF6366F1);
    c.connectedAccent = argb(0xFF10B981);
    c.faceHighlight = argb(0xFF1E2740);
    c.faceBase = kInk;
    c.raisedLightShadow = argb(0xFF2E3A5E);
    c.raisedDarkShadow = kBlack;
    c.edgeHighlight = argb(0xFF3A4870);
    c.innerShadowDark = kBlack;
    c.innerShadowLight = argb(0xFF2E3A5E);
    c.backdrop = kInk;
    c.logoColor = argb(0x73FFFFFF);
    c.textPrimary = argb(0xFFE8E8F0);
    c.labelColor = argb(0xA6CFCDDE);
    c.accentGlow = argb(0xFF9B6BFF);
    c.progressColor = argb(0xFF38BDF8);
    c.connectedGlow = argb(0xFF22D3A8);
    c.connectedLabel = argb(0xFFB7F4DD);
    return c;
}

ConnectionButtonTheme ConnectionButtonTheme::fallbackFor(Brightness brightness)
{
    return brightness == Brightness::dark ? dark() : light();
}

ConnectionButtonTheme ConnectionButtonTheme::lerp(const ThemeExtension& other, double t) const
{
    const auto* to = dynamic_cast<const ConnectionButtonTheme*>(&other);
    if (!to) return *this;
    ConnectionButtonTheme out;
#define X(field) out.field = lerpColor(field, to->field, t);
    TAVREL_BUTTON_COLORS(X)
#undef X
    return out;
}

QVariantMap ConnectionButtonTheme::toVariant() const
{
    QVariantMap out;
#define X(field) out.insert(QStringLiteral(#field), field);
    TAVREL_BUTTON_COLORS(X)
#undef X
    return out;
}

AppPalette AppPalette::of(Brightness brightness, bool blackSurfaces)
{
    const bool dark = brightness == Brightness::dark;
    AppPalette p;
#define X(role, light, darkValue) p.role = argb(dark ? darkValue : light);
    TAVREL_PALETTE_COLORS(X)
#undef X
    if (dark && blackSurfaces) {
        // Cards on the black page are ink, as the theme's own cards.
        p.surface = kInk;
        p.surfaceRaised = kSlate800;
        p.surfaceMuted = argb(0xFF111827);
        p.surfaceNeutral = argb(0xFF111827);
    }
    return p;
}

AppTints AppTints::of(Brightness brightness)
{
    const bool dark = brightness == Brightness::dark;
    AppTints t;
#define X(level, light, darkValue) t.level = dark ? darkValue : light;
    TAVREL_TINT_LEVELS(X)
#undef X
    return t;
}

QVariantMap AppTints::toVariant() const
{
    QVariantMap out;
#define X(level, light, dark) out.insert(QStringLiteral(#level), level);
    TAVREL_TINT_LEVELS(X)
#undef X
    return out;
}

QVariantMap AppPalette::toVariant() const
{
    QVariantMap out;
#define X(role, light, dark) out.insert(QStringLiteral(#role), role);
    TAVREL_PALETTE_COLORS(X)
#undef X
    return out;
}

BrandGradient ThemeData::adaptiveGradient() const
{
    const bool dark = isDark();
    return {dark ? argb(0xFF8B5CF6) : kViolet, dark ? argb(0xFF60A5FA) : argb(0xFF3B82F6), {0, 0.5}, {1, 0.5}};
}

BrandGradient ThemeData::adaptiveGradientDiagonal() const
{
    BrandGradient g = adaptiveGradient();
    g.from = {0, 0};
    g.to = {1, 1};
    return g;
}

ThemeData ThemeData::lerp(const ThemeData& a, const ThemeData& b, double t)
{
    ThemeData out = t < 0.5 ? a : b;
#define X(role) out.colors.role = lerpColor(a.colors.role, b.colors.role, t);
    TAVREL_SCHEME_COLORS(X)
#undef X
#define X(slot) out.text.slot = lerpStyle(a.text.slot, b.text.slot, t);
    TAVREL_TEXT_SLOTS(X)
#undef X
    out.pageBackground = lerpColor(a.pageBackground, b.pageBackground, t);
    out.appBar.background = lerpColor(a.appBar.background, b.appBar.background, t);
    out.appBar.foreground = lerpColor(a.appBar.foreground, b.appBar.foreground, t);
    out.appBar.title = lerpStyle(a.appBar.title, b.appBar.title, t);
    out.card.color = lerpColor(a.card.color, b.card.color, t);
    out.card.border = lerpColor(a.card.border, b.card.border, t);
    out.raisedButton = lerpButton(a.raisedButton, b.raisedButton, t);
    out.outlinedButton = lerpButton(a.outlinedButton, b.outlinedButton, t);
    out.textButton = lerpButton(a.textButton, b.textButton, t);
    out.input.fill = lerpColor(a.input.fill, b.input.fill, t);
    out.input.border = lerpColor(a.input.border, b.input.border, t);
    out.input.enabledBorder = lerpColor(a.input.enabledBorder, b.input.enabledBorder, t);
    out.input.focusedBorder = lerpColor(a.input.focusedBorder, b.input.focusedBorder, t);
    out.input.errorBorder = lerpColor(a.input.errorBorder, b.input.errorBorder, t);
    out.input.label = lerpStyle(a.input.label, b.input.label, t);
    out.input.hint = lerpStyle(a.input.hint, b.input.hint, t);
    out.navigationBar = lerpNavigation(a.navigationBar, b.navigationBar, t);
    out.bottomNavigationBar = lerpNavigation(a.bottomNavigationBar, b.bottomNavigationBar, t);
    out.hintColor = lerpColor(a.hintColor, b.hintColor, t);
    out.dividerColor = lerpColor(a.dividerColor, b.dividerColor, t);
    out.connectionButton = a.connectionButton.lerp(b.connectionButton, t);
#define X(role, light, dark) out.palette.role = lerpColor(a.palette.role, b.palette.role, t);
    TAVREL_PALETTE_COLORS(X)
#undef X
#define X(level, light, dark) out.tint.level = a.tint.level + (b.tint.level - a.tint.level) * t;
    TAVREL_TINT_LEVELS(X)
#undef X
    return out;
}

QVariantMap ThemeData::toVariant() const
{
    QVariantMap colorMap;
#define X(role) colorMap.insert(QStringLiteral(#role), colors.role);
    TAVREL_SCHEME_COLORS(X)
#undef X
    QVariantMap textMap;
#define X(slot) textMap.insert(QStringLiteral(#slot), text.slot.toVariant());
    TAVREL_TEXT_SLOTS(X)
#undef X
    return {
        {"dark", isDark()},
        {"colors", colorMap},
        {"text", textMap},
        {"pageBackground", pageBackground},
        {"appBar",
         QVariantMap{{"background", appBar.background},
                     {"foreground", appBar.foreground},
                     {"elevation", appBar.elevation},
                     {"scrolledUnderElevation", appBar.scrolledUnderElevation},
                     {"height", appBar.height},
                     {"title", appBar.title.toVariant()}}},
        {"card", QVariantMap{{"color", card.color}, {"border", card.border}, {"radius", card.radius}}},
        {"raisedButton", buttonVariant(raisedButton)},
        {"outlinedButton", buttonVariant(outlinedButton)},
        {"textButton", buttonVariant(textButton)},
        {"input",
         QVariantMap{{"fill", input.fill},
                     {"border", input.border},
                     {"enabledBorder", input.enabledBorder},
                     {"focusedBorder", input.focusedBorder},
                     {"focusedBorderWidth", input.focusedBorderWidth},
                     {"errorBorder", input.errorBorder},
                     {"radius", input.radius},
                     {"paddingHorizontal", input.paddingHorizontal},
                     {"paddingVertical", input.paddingVertical},
                     {"label", input.label.toVariant()},
                     {"hint", input.hint.toVariant()}}},
        {"navigationBar", navigationVariant(navigationBar)},
        {"bottomNavigationBar", navigationVariant(bottomNavigationBar)},
        {"hintColor", hintColor},
        {"dividerColor", dividerColor},
        {"connectionButton", connectionButton.toVariant()},
        {"palette", palette.toVariant()},
        {"tint", tint.toVariant()},
        {"adaptiveGradient", adaptiveGradient().toVariant()},
        {"adaptiveGradientDiagonal", adaptiveGradientDiagonal().toVariant()},
        {"fontFamily", fontFamily},
    };
}

ThemeData AppTheme::lightTheme() const
{
    return buildTheme(Brightness::light, DarkVariant::slate, m_fontFamily);
}

ThemeData AppTheme::darkTheme() const
{
    return buildTheme(Brightness::dark, m_mode == AppThemeMode::dark ? DarkVariant::black : DarkVariant::slate,
                      m_fontFamily);
}

ThemeData themeFor(AppThemeMode mode, Brightness system)
{
    const AppTheme theme(mode);
    switch (mode) {
    case AppThemeMode::light: return theme.lightTheme();
    case AppThemeMode::dark: return theme.darkTheme();
    case AppThemeMode::system: return system == Brightness::dark ? theme.darkTheme() : theme.lightTheme();
    }
    return theme.lightTheme();
}

} // namespace tavrel
