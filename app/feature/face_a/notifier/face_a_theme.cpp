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

FaceAPalette faceAPalette(FaceAThemeMode mode)
{
    FaceAPalette p;
    if (mode == FaceAThemeMode::dark) {
        p.dark = true;
        p.primary = QColor("#6366F1");
        p.onPrimary = QColor("#0F0F0F");
        p.primaryContainer = QColor("#3730A3");
        p.secondary = QColor("#10B981");
        p.error = QColor("#EF4444");
        p.surface = QColor("#1A1A1A");
        p.onSurface = QColor("#FAFAFA");
        p.pageBackground = QColor("#0F0F0F");
        p.textMain = QColor("#FAFAFA");
        // #737373 reads at 3.7:1 on the cards: too faint for text.
        p.textSecondary = QColor("#A3A3A3");
        p.fieldFill = QColor("#262626");
        p.snackBar = QColor("#262626");
        p.divider = QColor("#262626");
        p.accentText = QColor("#818CF8");
        p.placeholder = QColor("#8F8F8F");
        p.chipFill = QColor("#262626");
        p.chipText = QColor("#FAFAFA");
        p.success = QColor("#22C55E");
        p.warning = QColor("#F59E0B");
        p.danger = QColor("#F87171");
        p.download = QColor("#64B5F6");
        p.upload = QColor("#81C784");
        p.latency = QColor("#FFB74D");
    } else {
        p.dark = false;
        p.primary = QColor("#4F46E5");
        p.onPrimary = QColor("#FFFFFF");
        p.primaryContainer = QColor("#C7D2FE");
        p.secondary = QColor("#10B981");
        p.error = QColor("#EF4444");
        p.surface = QColor("#FFFFFF");
        p.onSurface = QColor("#171717");
        p.pageBackground = QColor("#FAFAFA");
        p.textMain = QColor("#171717");
        // #A3A3A3 reads at 2.5:1 on white: too faint for text.
        p.textSecondary = QColor("#666666");
        p.fieldFill = QColor("#F5F5F5");
        p.snackBar = QColor("#171717");
        p.divider = QColor("#E5E5E5");
        p.accentText = QColor("#4F46E5");
        p.placeholder = QColor("#6E6E6E");
        p.chipFill = QColor("#F5F5F5");
        p.chipText = QColor("#171717");
        p.success = QColor("#15803D");
        p.warning = QColor("#B45309");
        p.danger = QColor("#DC2626");
        p.download = QColor("#1565C0");
        p.upload = QColor("#2E7D32");
        p.latency = QColor("#B45309");
    }
    // White on the accent #6366F1 reads at 4.47:1, just short of 4.5: filled buttons take the
    // deeper indigo in both modes.
    p.buttonFill = QColor("#4F46E5");
    p.onButton = QColor("#FFFFFF");
    return p;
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
    p.accentText = t.colors.primary;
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
