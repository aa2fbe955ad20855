#pragma once

// Face A's own light and dark theme: the mode kept under `face_a_theme_mode`, and the colours
// the shell and every tool screen take from it.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "base/di/container.h"
#include "base/di/notifier.h"
#include "base/preferences/preference_store.h"

class QQmlEngine;
class QJSEngine;

namespace tavrel::face_a {

enum class FaceAThemeMode { light, dark };

/// The preference key of the mode.
inline constexpr const char* kFaceAThemeModeKey = "face_a_theme_mode";

/// Exactly "light" gives light; anything else, or nothing, gives dark.
FaceAThemeMode faceAThemeModeFromText(const std::optional<QString>& stored);

/// The current mode; kept for the life of the container. Worked out again when the preference
/// store changes state (dark while it loads).
class FaceAThemeModeNotifier final : public di::Notifier<FaceAThemeMode> {
public:
    FaceAThemeModeNotifier(FaceAThemeMode initial, std::shared_ptr<PreferenceStore> store)
        : di::Notifier<FaceAThemeMode>(initial), m_store(std::move(store))
    { }
    /// Flips the mode at once, then stores it when the store is open (a failed write keeps the
    /// new mode in memory only).
    void toggle();

private:
    std::shared_ptr<PreferenceStore> m_store;
};

extern const di::NotifierProvider<FaceAThemeModeNotifier> faceAThemeModeNotifierProvider;

/// The face A colours of one mode.
struct FaceAPalette {
    bool dark = true;
    QColor primary, onPrimary, primaryContainer, secondary, error, surface, onSurface, pageBackground;
    QColor textMain, textSecondary, fieldFill, snackBar, divider;
};
/// `FaceATheme.getTheme`: the dark palette for dark, else the light one.
FaceAPalette faceAPalette(FaceAThemeMode mode);

/// The face A theme as the pages read it: `FaceATheme.dark`, `FaceATheme.primary`, ...; and
/// `FaceATheme.toggle()` for the shell's theme button.
class FaceAThemeController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FaceATheme)
    QML_SINGLETON
    /// True in the dark mode.
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY changed)
    /// Main and secondary text of face A.
    Q_PROPERTY(QColor textMain READ textMain NOTIFY changed)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY changed)
    /// Filled text fields.
    Q_PROPERTY(QColor fieldFill READ fieldFill NOTIFY changed)
    /// Floating snack bars.
    Q_PROPERTY(QColor snackBar READ snackBar NOTIFY changed)
    Q_PROPERTY(QColor divider READ divider NOTIFY changed)
    /// The accent #6366F1 of both modes.
    Q_PROPERTY(QColor accent READ accent CONSTANT)
public:
    explicit FaceAThemeController(di::Container* container, QObject* parent = nullptr);
    static FaceAThemeController* create(QQmlEngine* qml, QJSEngine* js);

    /// Flips light and dark and stores the choice.
    Q_INVOKABLE void toggle();

    bool dark() const { return m_palette.dark; }
    QColor primary() const { return m_palette.primary; }
    QColor onPrimary() const { return m_palette.onPrimary; }
    QColor secondary() const { return m_palette.secondary; }
    QColor error() const { return m_palette.error; }
    QColor surface() const { return m_palette.surface; }
    QColor onSurface() const { return m_palette.onSurface; }
    QColor pageBackground() const { return m_palette.pageBackground; }
    QColor textMain() const { return m_palette.textMain; }
    QColor textSecondary() const { return m_palette.textSecondary; }
    QColor fieldFill() const { return m_palette.fieldFill; }
    QColor snackBar() const { return m_palette.snackBar; }
    QColor divider() const { return m_palette.divider; }
    QColor accent() const { return QColor(0x63, 0x66, 0xF1); }

signals:
    void changed();

private:
    void refresh();

    QPointer<di::Container> m_container;
    di::Subscription m_mode;
    FaceAPalette m_palette = faceAPalette(FaceAThemeMode::dark);
};

} // namespace tavrel::face_a
