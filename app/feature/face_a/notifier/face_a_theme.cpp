#include "face_a_theme.h"

#include <QQmlEngine>
#include <algorithm>
#include <cmath>

#include "app/core/bootstrap/ab_switch.h"
#include "app/core/qml/qml_scope.h"
#include "app/core/theme/theme_controller.h"

namespace tavrel::face_a {

FaceAThemeMode faceAThemeModeFromText(const std::optional<QString>& stored)
{
    return stored && *stored == u"light" ? FaceAThemeMode::light : FaceAThemeMode::dark;
}

void FaceAThemeModeNotifier::toggle()
{
    const FaceAThemeMode next = state() == FaceAThemeMode::dark ? FaceAThemeMode::light : FaceAThemeMode::dark;
    setState(next);
    if (m_store)
        m_store->set(QLatin1String(kFaceAThemeModeKey),
                     next == FaceAThemeMode::light ? QStringLiteral("light") : QStringLiteral("dark"));
}

const di::NotifierProvider<FaceAThemeModeNotifier>
    faceAThemeModeNotifierProvider("faceAThemeModeNotifierProvider", [](di::Ref& ref) {
        std::shared_ptr<PreferenceStore> store = ref.watch(sharedPreferencesProvider).valueOrNull().value_or(nullptr);
        std::optional<QString> stored;
        if (store)
            if (const auto value = store->get(QLatin1String(kFaceAThemeModeKey));
                value && value->typeId() == QMetaType::QString)
                stored = value->toString();
        return std::make_shared<FaceAThemeModeNotifier>(faceAThemeModeFromText(stored), store);
    });

namespace {

// Face A's own neutrals and accents; the status colours it shares with the rest of the
// application come from the application palette of the same brightness.
constexpr QRgb kIndigo = 0xFF6366F1;
constexpr QRgb kIndigoDeep = 0xFF4F46E5;
constexpr QRgb kIndigoNight = 0xFF3730A3;
constexpr QRgb kIndigoMist = 0xFFC7D2FE;
constexpr QRgb kIndigoLight = 0xFF818CF8;
constexpr QRgb kNight = 0xFF0F0F0F;
constexpr QRgb kNightCard = 0xFF1A1A1A;
constexpr QRgb kNightField = 0xFF262626;
constexpr QRgb kNightInk = 0xFFFAFAFA;
constexpr QRgb kNightMuted = 0xFFA3A3A3;
constexpr QRgb kNightHint = 0xFF8F8F8F;
constexpr QRgb kDayInk = 0xFF171717;
constexpr QRgb kDayPage = 0xFFFAFAFA;
constexpr QRgb kDayField = 0xFFF5F5F5;
constexpr QRgb kDayLine = 0xFFE5E5E5;
constexpr QRgb kDayMuted = 0xFF666666;
constexpr QRgb kDayHint = 0xFF6E6E6E;
constexpr QRgb kDaySuccess = 0xFF15803D;
// The speed test's series as text.
constexpr QRgb kNightDownload = 0xFF64B5F6;
constexpr QRgb kNightUpload = 0xFF81C784;
constexpr QRgb kNightLatency = 0xFFFFB74D;
constexpr QRgb kDayDownload = 0xFF1565C0;
constexpr QRgb kDayUpload = 0xFF2E7D32;

/// What small words on a wash are shaded to: 4.5:1 and room for their smoothed strokes.
constexpr double kSmallWordsRatio = 5.6;
/// What a text colour is shaded to on a fill of its own: 4.5:1 with a margin for thin strokes.
constexpr double kMarkRatio = 5.0;

QColor rgb(QRgb value)
{
    return QColor::fromRgba(value);
}

QColor withAlpha(QRgb value, double opacity)
{
    QColor c = rgb(value);
    c.setAlphaF(float(opacity));
    return c;
}

// `top` at `alpha` over the opaque `under`.
QColor over(const QColor& top, double alpha, const QColor& under)
{
    return QColor::fromRgbF(float(top.redF() * alpha + under.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + under.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + under.blueF() * (1 - alpha)));
}

} // namespace

FaceAPalette faceAPalette(FaceAThemeMode mode)
{
    FaceAPalette p;
    const bool dark = mode == FaceAThemeMode::dark;
    const AppPalette shared = AppPalette::of(dark ? Brightness::dark : Brightness::light);
    p.dark = dark;
    p.secondary = shared.positive;
    p.error = shared.danger;
    p.danger = shared.dangerText;
    if (dark) {
        p.primary = rgb(kIndigo);
        p.onPrimary = rgb(kNight);
        p.primaryContainer = rgb(kIndigoNight);
        p.surface = rgb(kNightCard);
        p.onSurface = rgb(kNightInk);
        p.pageBackground = rgb(kNight);
        p.textMain = rgb(kNightInk);
        // #737373 reads at 3.7:1 on the cards: too faint for text.
        p.textSecondary = rgb(kNightMuted);
        p.fieldFill = rgb(kNightField);
        p.snackBar = rgb(kNightField);
        p.divider = rgb(kNightField);
        p.accentText = rgb(kIndigoLight);
        p.placeholder = rgb(kNightHint);
        p.chipFill = rgb(kNightField);
        p.chipText = rgb(kNightInk);
        p.success = shared.success;
        p.warning = shared.warning;
        p.download = rgb(kNightDownload);
        p.upload = rgb(kNightUpload);
        p.latency = rgb(kNightLatency);
        p.rowFill = withAlpha(kIndigo, 0.12);
    } else {
        p.primary = rgb(kIndigoDeep);
        p.onPrimary = shared.onAccent;
        p.primaryContainer = rgb(kIndigoMist);
        p.surface = shared.surface;
        p.onSurface = rgb(kDayInk);
        p.pageBackground = rgb(kDayPage);
        p.textMain = rgb(kDayInk);
        // #A3A3A3 reads at 2.5:1 on white: too faint for text.
        p.textSecondary = rgb(kDayMuted);
        p.fieldFill = rgb(kDayField);
        p.snackBar = rgb(kDayInk);
        p.divider = rgb(kDayLine);
        p.accentText = rgb(kIndigoDeep);
        p.placeholder = rgb(kDayHint);
        p.chipFill = rgb(kDayField);
        p.chipText = rgb(kDayInk);
        p.success = rgb(kDaySuccess);
        p.warning = shared.warningText;
        p.download = rgb(kDayDownload);
        p.upload = rgb(kDayUpload);
        p.latency = shared.warningText;
        p.rowFill = withAlpha(kIndigo, 0.06);
    }
    // White on the accent #6366F1 reads at 4.47:1, just short of 4.5: filled buttons take the
    // deeper indigo in both modes.
    p.buttonFill = rgb(kIndigoDeep);
    p.onButton = shared.onAccent;
    // Tool tips sit on the snack bar's colour: near black in the light mode, dark grey in the
    // dark one.
    p.toolTipText = dark ? p.textMain : p.onButton;
    // Its words are small and thin: smoothed, their strokes show below the colour's own ratio, so
    // the shade keeps a wider margin than a mark's.
    p.errorBoxText =
        readableShade(shared.danger, over(shared.dangerTint, shared.dangerTint.alphaF(), p.surface), kSmallWordsRatio);
    // The light mode's success green reads at 4.4:1 on its own wash: the chips' words take a
    // shade of it that reads on the wash over both grounds a chip lies on.
    p.successChip = shared.successTint;
    const auto washed = [&](const QColor& ground) {
        return over(shared.successTint, shared.successTint.alphaF(), ground);
    };
    p.successChipText =
        readableShade(readableShade(p.success, washed(p.surface), kMarkRatio), washed(p.pageBackground), kMarkRatio);
    // The light mode's red reads at 4.4:1 on the chips and fields (a flat "停止" button): a
    // shade of it that reads there, and so on the page and the cards too.
    p.danger = readableShade(p.danger, p.chipFill, kMarkRatio);
    return p;
}

QColor markInk(const QColor& accent, const QColor& surface)
{
    // The wash the hub draws under a mark: the accent at 0x26 over the surface. A margin above
    // 4.5:1 keeps thin strokes readable once smoothed.
    return readableShade(accent, over(accent, 0x26 / 255.0, surface), kMarkRatio);
}

void FaceAPaletteObject::setPalette(const FaceAPalette& next)
{
    if (next == m_palette) return;
    m_palette = next;
    emit changed();
}

FaceAThemeController::FaceAThemeController(di::Container* container, QObject* parent)
    : FaceAPaletteObject(parent), m_container(container)
{
    if (!container) return;
    m_mode = container->listen(faceAThemeModeNotifierProvider, [this](const auto&) { refresh(); });
    refresh();
}

FaceAThemeController* FaceAThemeController::create(QQmlEngine* qml, QJSEngine*)
{
    return new FaceAThemeController(qml::containerOf(qml));
}

void FaceAThemeController::toggle()
{
    if (m_container) m_container->notifier(faceAThemeModeNotifierProvider)->toggle();
}

void FaceAThemeController::refresh()
{
    if (!m_container) return;
    setPalette(faceAPalette(m_container->read(faceAThemeModeNotifierProvider)));
}

FaceAPalette pagePaletteOf(const ThemeData& t)
{
    FaceAPalette p = faceAPalette(t.isDark() ? FaceAThemeMode::dark : FaceAThemeMode::light);
    p.dark = t.isDark();
    p.primary = t.colors.primary;
    p.onPrimary = t.colors.onPrimary;
    p.surface = t.card.color;
    p.onSurface = t.colors.onSurface;
    p.pageBackground = t.pageBackground;
    p.textMain = t.colors.onSurface;
    p.textSecondary = t.colors.onSurfaceVariant;
    p.fieldFill = t.input.fill;
    p.divider = t.dividerColor;
    p.placeholder = t.input.hint.color;
    p.chipFill = t.colors.surfaceContainerHighest;
    p.chipText = t.colors.onSurface;
    // The scheme's violet reads at 2.5:1 on the dark cards: the palette's ink shade of it.
    p.accentText = t.palette.accentText;
    p.toolTipText = p.dark ? p.textMain : p.onButton;
    return p;
}

PagePaletteController::PagePaletteController(di::Container* container, QObject* parent)
    : FaceAPaletteObject(parent), m_container(container)
{
    if (!container) return;
    const auto again = [this](const auto&) { refresh(); };
    m_watches.push_back(container->listen(isShowingFaceBProvider, again));
    m_watches.push_back(container->listen(faceAThemeModeNotifierProvider, again));
    m_watches.push_back(container->listen(themePreferencesProvider, again));
    m_watches.push_back(container->listen(systemBrightnessProvider, again));
    refresh();
}

PagePaletteController* PagePaletteController::create(QQmlEngine* qml, QJSEngine*)
{
    return new PagePaletteController(qml::containerOf(qml));
}

void PagePaletteController::refresh()
{
    if (!m_container) return;
    if (!m_container->read(isShowingFaceBProvider)) {
        setPalette(faceAPalette(m_container->read(faceAThemeModeNotifierProvider)));
        return;
    }
    setPalette(pagePaletteOf(
        themeFor(m_container->read(themePreferencesProvider), m_container->read(systemBrightnessProvider))));
}

} // namespace tavrel::face_a
