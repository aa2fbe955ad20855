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
#include "app/core/theme/app_theme.h"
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

/// The face A colours of one mode. Every text colour reads at WCAG AA (4.5:1) on the
/// backgrounds it is drawn on: the page, cards, fields and chips.
struct FaceAPalette {
    bool dark = true;
    QColor primary, onPrimary, primaryContainer, secondary, error, surface, onSurface, pageBackground;
    QColor textMain, textSecondary, fieldFill, snackBar, divider;
    /// The accent as text and icons on the page, cards and fields (the accent itself is too
    /// faint for text on the dark surfaces).
    QColor accentText;
    /// Hints in empty fields.
    QColor placeholder;
    /// Unselected chips and segments, and their text.
    QColor chipFill, chipText;
    /// Filled buttons, selected chips and segments, and their text.
    QColor buttonFill, onButton;
    /// Status text: good, worrying, failed.
    QColor success, warning, danger;
    /// The words of an error box (the danger tint over a card): the danger hue, deep (light)
    /// enough to read there.
    QColor errorBoxText;
    /// The success wash behind a chip's words (a probe's time, a count of open ports), and
    /// those words: the success hue, deep (light) enough to read on the wash over a card or the
    /// page.
    QColor successChip, successChipText;
    /// The speed test's series as text: download, upload, latency.
    QColor download, upload, latency;
    /// The accent washed behind information rows.
    QColor rowFill;
    /// Text of tool tips (on the snack bar colour).
    QColor toolTipText;
    bool operator==(const FaceAPalette&) const = default;
};

/// `accent` as a mark (letters, a drawing) on its own 15 % wash over `surface`: the accent
/// itself where it reads there at 4.5:1 with a margin for thin strokes, else a darker shade of
/// it on a light surface (a lighter one on a dark surface).
QColor markInk(const QColor& accent, const QColor& surface);
/// `FaceATheme.getTheme`: the dark palette for dark, else the light one.
FaceAPalette faceAPalette(FaceAThemeMode mode);

/// A palette as pages read it (`FaceATheme.textMain`, `PagePalette.surface`, ...).
class FaceAPaletteObject : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the face A theme and the page palette are singletons")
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
    /// See FaceAPalette.
    Q_PROPERTY(QColor accentText READ accentText NOTIFY changed)
    Q_PROPERTY(QColor placeholder READ placeholder NOTIFY changed)
    Q_PROPERTY(QColor chipFill READ chipFill NOTIFY changed)
    Q_PROPERTY(QColor chipText READ chipText NOTIFY changed)
    Q_PROPERTY(QColor buttonFill READ buttonFill NOTIFY changed)
    Q_PROPERTY(QColor onButton READ onButton NOTIFY changed)
    Q_PROPERTY(QColor success READ success NOTIFY changed)
    Q_PROPERTY(QColor warning READ warning NOTIFY changed)
    Q_PROPERTY(QColor danger READ danger NOTIFY changed)
    Q_PROPERTY(QColor errorBoxText READ errorBoxText NOTIFY changed)
    Q_PROPERTY(QColor successChip READ successChip NOTIFY changed)
    Q_PROPERTY(QColor successChipText READ successChipText NOTIFY changed)
    Q_PROPERTY(QColor download READ download NOTIFY changed)
    Q_PROPERTY(QColor upload READ upload NOTIFY changed)
    Q_PROPERTY(QColor latency READ latency NOTIFY changed)
    Q_PROPERTY(QColor rowFill READ rowFill NOTIFY changed)
    Q_PROPERTY(QColor toolTipText READ toolTipText NOTIFY changed)
public:
    using QObject::QObject;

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
    QColor accent() const { return AppPalette::of(Brightness::light).supportAccent; }
    QColor accentText() const { return m_palette.accentText; }
    QColor placeholder() const { return m_palette.placeholder; }
    QColor chipFill() const { return m_palette.chipFill; }
    QColor chipText() const { return m_palette.chipText; }
    QColor buttonFill() const { return m_palette.buttonFill; }
    QColor onButton() const { return m_palette.onButton; }
    QColor success() const { return m_palette.success; }
    QColor warning() const { return m_palette.warning; }
    QColor danger() const { return m_palette.danger; }
    QColor errorBoxText() const { return m_palette.errorBoxText; }
    QColor successChip() const { return m_palette.successChip; }
    QColor successChipText() const { return m_palette.successChipText; }
    QColor download() const { return m_palette.download; }
    QColor upload() const { return m_palette.upload; }
    QColor latency() const { return m_palette.latency; }
    QColor rowFill() const { return m_palette.rowFill; }
    QColor toolTipText() const { return m_palette.toolTipText; }
    /// See `markInk`; pages pass the surface they draw on, so the binding follows the mode.
    Q_INVOKABLE QColor markInk(const QColor& accent, const QColor& surface) const
    {
        return face_a::markInk(accent, surface);
    }

signals:
    void changed();

protected:
    /// Shows `next`; pages hear of it only when it differs.
    void setPalette(const FaceAPalette& next);

private:
    FaceAPalette m_palette = faceAPalette(FaceAThemeMode::dark);
};

/// The face A theme as the pages read it: `FaceATheme.dark`, `FaceATheme.primary`, ...; and
/// `FaceATheme.toggle()` for the shell's theme button.
class FaceAThemeController : public tavrel::face_a::FaceAPaletteObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FaceATheme)
    QML_SINGLETON
public:
    explicit FaceAThemeController(di::Container* container, QObject* parent = nullptr);
    static FaceAThemeController* create(QQmlEngine* qml, QJSEngine* js);

    /// Flips light and dark and stores the choice.
    Q_INVOKABLE void toggle();

private:
    void refresh();

    QPointer<di::Container> m_container;
    di::Subscription m_mode;
};

/// The palette of the pages both faces open (the speed test and its pages, the legal pages):
/// face A's theme while face A shows, else the application theme's colours in the same roles.
class PagePaletteController : public tavrel::face_a::FaceAPaletteObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PagePalette)
    QML_SINGLETON
public:
    explicit PagePaletteController(di::Container* container, QObject* parent = nullptr);
    static PagePaletteController* create(QQmlEngine* qml, QJSEngine* js);

private:
    void refresh();

    QPointer<di::Container> m_container;
    std::vector<di::Subscription> m_watches;
};

/// The roles of an application theme, for the pages both faces open; the status and series
/// colours are face A's of the same brightness.
FaceAPalette pagePaletteOf(const ThemeData& theme);

} // namespace tavrel::face_a
