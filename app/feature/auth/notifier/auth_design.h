#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tavrel::auth {

/// The fixed light palette and shapes of the account pages; they do not follow the theme mode.
class AuthDesign : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// Main text.
    Q_PROPERTY(QColor ink READ ink CONSTANT)
    /// Secondary text and icons.
    Q_PROPERTY(QColor muted READ muted CONSTANT)
    /// Hints and disabled text.
    Q_PROPERTY(QColor faint READ faint CONSTANT)
    /// Borders.
    Q_PROPERTY(QColor hairline READ hairline CONSTANT)
    /// Unfocused field fill and the background's bottom colour.
    Q_PROPERTY(QColor tint READ tint CONSTANT)
    /// The background's middle colour.
    Q_PROPERTY(QColor middle READ middle CONSTANT)
    /// The active primary button.
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    /// Card corner radius.
    Q_PROPERTY(qreal cardRadius READ cardRadius CONSTANT)
    /// Track and soft panel corner radius.
    Q_PROPERTY(qreal subtleRadius READ subtleRadius CONSTANT)
public:
    using QObject::QObject;
    static AuthDesign* create(QQmlEngine*, QJSEngine*) { return new AuthDesign; }

    QColor ink() const { return QColor(0x11, 0x18, 0x27); }
    QColor muted() const { return QColor(0x64, 0x74, 0x8B); }
    QColor faint() const { return QColor(0x94, 0xA3, 0xB8); }
    QColor hairline() const { return QColor(0xE2, 0xE8, 0xF0); }
    QColor tint() const { return QColor(0xF4, 0xF7, 0xFB); }
    QColor middle() const { return QColor(0xF8, 0xFA, 0xFD); }
    QColor primary() const { return QColor(0x20, 0x26, 0x36); }
    qreal cardRadius() const { return 22; }
    qreal subtleRadius() const { return 14; }
};

} // namespace tavrel::auth
