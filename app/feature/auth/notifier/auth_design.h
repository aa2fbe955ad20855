#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tavrel {
class ThemeController;
}

namespace tavrel::auth {

/// The palette and shapes of the account pages (sign-in, registration, binding, settings,
/// account security, password and closing pages, and the feedback pages). The light palette is
/// the account look's own; in a dark theme the same roles take dark values, so the pages follow
/// the theme with readable contrast, and the page and card surfaces are the dark theme's own
/// (black or slate), as on every other page.
class AuthDesign : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The dark palette is in use.
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    /// Main text.
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    /// Secondary text and icons.
    Q_PROPERTY(QColor muted READ muted NOTIFY changed)
    /// Hints and disabled text: fainter than `muted`, yet 4.5:1 on the field fill and the page.
    Q_PROPERTY(QColor faint READ faint NOTIFY changed)
    /// Borders.
    Q_PROPERTY(QColor hairline READ hairline NOTIFY changed)
    /// Unfocused field fill and the background's bottom colour.
    Q_PROPERTY(QColor tint READ tint NOTIFY changed)
    /// The background's top colour.
    Q_PROPERTY(QColor top READ top NOTIFY changed)
    /// The background's middle colour.
    Q_PROPERTY(QColor middle READ middle NOTIFY changed)
    /// Cards, raised buttons, the selected segment and sheets.
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    /// A dialog's fill: the card surface, raised to slate where the card would melt into the
    /// black dimming beneath a dialog (the black theme's cards are near-black).
    Q_PROPERTY(QColor dialogSurface READ dialogSurface NOTIFY changed)
    /// A focused field's fill and border.
    Q_PROPERTY(QColor fieldFocused READ fieldFocused NOTIFY changed)
    Q_PROPERTY(QColor focusBorder READ focusBorder NOTIFY changed)
    /// The active primary button and what is written on it.
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    /// The inactive primary button and what is written on it (readable: it says what the button
    /// will do once the form is complete).
    Q_PROPERTY(QColor primaryDisabled READ primaryDisabled NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryDisabled READ onPrimaryDisabled NOTIFY changed)
    /// Destructive rows: text and icon, tile fill, tile border.
    Q_PROPERTY(QColor danger READ danger NOTIFY changed)
    Q_PROPERTY(QColor dangerFill READ dangerFill NOTIFY changed)
    Q_PROPERTY(QColor dangerBorder READ dangerBorder NOTIFY changed)
    /// Bound and done marks: the mark, its fill, its border.
    Q_PROPERTY(QColor success READ success NOTIFY changed)
    Q_PROPERTY(QColor successFill READ successFill NOTIFY changed)
    Q_PROPERTY(QColor successBorder READ successBorder NOTIFY changed)
    /// Card corner radius.
    Q_PROPERTY(qreal cardRadius READ cardRadius CONSTANT)
    /// Track and soft panel corner radius.
    Q_PROPERTY(qreal subtleRadius READ subtleRadius CONSTANT)
public:
    /// Not default-constructible, so that the QML engine makes it through `create`.
    explicit AuthDesign(bool dark, QObject* parent = nullptr) : QObject(parent), m_dark(dark) { }
    /// Follows the engine's theme (light without a container).
    static AuthDesign* create(QQmlEngine* qml, QJSEngine* js);

    bool dark() const { return m_dark; }
    QColor ink() const { return pick(0xFF111827, 0xFFE5E7EB); }
    QColor muted() const { return pick(0xFF475569, 0xFFB4C0D0); }
    QColor faint() const { return pick(0xFF556477, 0xFF94A3B8); }
    QColor hairline() const { return pick(0xFFE2E8F0, 0xFF334155); }
    QColor tint() const { return m_dark ? m_page : QColor::fromRgba(0xFFF4F7FB); }
    QColor top() const { return m_dark ? m_page : QColor::fromRgba(0xFFFFFFFF); }
    QColor middle() const { return m_dark ? m_page : QColor::fromRgba(0xFFF8FAFD); }
    QColor surface() const { return m_dark ? m_card : QColor::fromRgba(0xFFFFFFFF); }
    QColor dialogSurface() const
    {
        if (!m_dark) return QColor::fromRgba(0xFFFFFFFF);
        return m_card.lightnessF() < QColor::fromRgba(0xFF1E293B).lightnessF() ? QColor::fromRgba(0xFF1E293B) : m_card;
    }
    QColor fieldFocused() const { return pick(0xFFFFFFFF, 0xFF111827); }
    QColor focusBorder() const { return pick(0xFFCBD5E1, 0xFF64748B); }
    QColor primary() const { return pick(0xFF202636, 0xFFE2E8F0); }
    QColor onPrimary() const { return pick(0xFFFFFFFF, 0xFF111827); }
    QColor primaryDisabled() const { return pick(0xFFE2E8F0, 0xFF334155); }
    QColor onPrimaryDisabled() const { return pick(0xFF475569, 0xFFCBD5E1); }
    QColor danger() const { return pick(0xFFDC2626, 0xFFF87171); }
    QColor dangerFill() const { return pick(0xFFFFF7F7, 0xFF2A1618); }
    QColor dangerBorder() const { return pick(0xFFFEE2E2, 0xFF7F1D1D); }
    QColor success() const { return pick(0xFF16A34A, 0xFF4ADE80); }
    QColor successFill() const { return pick(0xFFECFDF5, 0xFF0F2E22); }
    QColor successBorder() const { return pick(0xFFBBF7D0, 0xFF166534); }
    qreal cardRadius() const { return 22; }
    qreal subtleRadius() const { return 14; }

    /// Takes the dark palette or the light one, and in the dark one the theme's page and card
    /// surfaces (the theme's follow calls this).
    void setDark(bool dark, QColor page = QColor::fromRgba(0xFF0F172A), QColor card = QColor::fromRgba(0xFF1E293B));

signals:
    void changed();

private:
    QColor pick(QRgb light, QRgb darkColor) const { return QColor::fromRgba(m_dark ? darkColor : light); }

    bool m_dark = false;
    QColor m_page = QColor::fromRgba(0xFF0F172A);
    QColor m_card = QColor::fromRgba(0xFF1E293B);
};

} // namespace tavrel::auth
