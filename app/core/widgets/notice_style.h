#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/core/widgets/notice_html.h"

class QQmlEngine;
class QJSEngine;

namespace tavrel::widgets {

/// The notice accent: #DC2626 mixed with #B45309 at 0.22; in the dark theme mixed further
/// with white at 0.18.
QColor noticeAccent(bool dark);
/// `a` mixed with `b` at `t`, per channel (the theme's own blend).
QColor mixColor(const QColor& a, const QColor& b, double t);
/// The notice's text: the accent 28 % toward white in the dark theme, 20 % toward black in the
/// light one, so that it reads on the banner's tinted card.
QColor noticeText(bool dark);

/// The colours of a notice's body for the style sheet.
struct NoticeHtmlColors {
    QColor body; ///< the theme's medium body colour
    QColor accent; ///< A
    QColor divider; ///< the theme's divider colour
    QColor codeFill; ///< the highest surface-container colour (or surface)
};
/// The notice body, sanitised, under the notice's fixed style sheet.
QString styledNoticeHtml(const QString& html, const NoticeHtmlColors& colors);

/// The notice elements' colours and HTML for pages.
class NoticeStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit NoticeStyle(QObject* parent = nullptr) : QObject(parent) { }
    /// The accent colour A for the theme.
    Q_INVOKABLE static QColor accent(bool dark) { return noticeAccent(dark); }
    /// `a` mixed with `b` at `t`.
    Q_INVOKABLE static QColor mix(const QColor& a, const QColor& b, double t) { return mixColor(a, b, t); }
    /// The notice's text colour for the theme.
    Q_INVOKABLE static QColor text(bool dark) { return noticeText(dark); }
    /// `color` at `opacity` laid over the opaque `under`.
    Q_INVOKABLE static QColor over(const QColor& color, double opacity, const QColor& under);
    /// The fill behind the sheet's body: the accent faintly over the card in the light theme,
    /// the highest container faintly in the dark one.
    Q_INVOKABLE static QColor bodyFill(bool dark, const QColor& card, const QColor& highest);
    /// The body for the sheet's rich text.
    Q_INVOKABLE static QString html(const QString& contentHtml, bool dark, const QColor& body, const QColor& divider,
                                    const QColor& codeFill);
};

} // namespace tavrel::widgets
