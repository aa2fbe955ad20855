#include "face_a_theme.h"

#include <QQmlEngine>

#include "app/core/qml/qml_scope.h"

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

const di::NotifierProvider<FaceAThemeModeNotifier> faceAThemeModeNotifierProvider(
    "faceAThemeModeNotifierProvider", [](di::Ref& ref) {
        std::shared_ptr<PreferenceStore> store = ref.watch(sharedPreferencesProvider).valueOrNull().value_or(nullptr);
        std::optional<QString> stored;
        if (store)
            if (const auto value = store->get(QLatin1String(kFaceAThemeModeKey)); value && value->typeId() == QMetaType::QString)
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
        p.textSecondary = QColor("#737373");
        p.fieldFill = QColor("#262626");
        p.snackBar = QColor("#262626");
        p.divider = QColor("#262626");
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
        p.textSecondary = QColor("#A3A3A3");
        p.fieldFill = QColor("#F5F5F5");
        p.snackBar = QColor("#171717");
        p.divider = QColor("#E5E5E5");
    }
    return p;
}

FaceAThemeController::FaceAThemeController(di::Container* container, QObject* parent)
    : QObject(parent), m_container(container)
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
    const FaceAPalette next = faceAPalette(m_container->read(faceAThemeModeNotifierProvider));
    if (next.dark == m_palette.dark) return;
    m_palette = next;
    emit changed();
}

} // namespace tavrel::face_a
