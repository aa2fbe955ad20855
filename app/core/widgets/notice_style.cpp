#include "app/core/widgets/notice_style.h"

#include "app/core/theme/app_theme.h"
#include <cmath>

namespace tavrel::widgets {

QColor mixColor(const QColor& a, const QColor& b, double t)
{
    return lerpColor(a, b, t);
}

QColor noticeAccent(bool dark)
{
    const QColor base = mixColor(QColor("#DC2626"), QColor("#B45309"), 0.22);
    return dark ? mixColor(base, QColor(Qt::white), 0.18) : base;
}

QColor noticeText(bool dark)
{
    return dark ? mixColor(noticeAccent(true), QColor(Qt::white), 0.28)
                : mixColor(noticeAccent(false), QColor(Qt::black), 0.2);
}

QColor NoticeStyle::bodyFill(bool dark, const QColor& card, const QColor& highest)
{
    if (!dark) return over(noticeAccent(false), 0.025, card);
    QColor fill = highest;
    fill.setAlphaF(0.2f);
    return fill;
}

QColor NoticeStyle::over(const QColor& color, double opacity, const QColor& under)
{
    return mixColor(under, color, opacity);
}

QString styledNoticeHtml(const QString& html, const NoticeHtmlColors& c)
{
    const auto rgba = [](const QColor& color, double opacity = 1.0) {
        return QStringLiteral("rgba(%1,%2,%3,%4)")
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue())
            .arg(color.alphaF() * opacity, 0, 'f', 3);
    };
    const QString css =
        QStringLiteral(
            "html,body{font-size:14px;line-height:160%;color:%1;margin:0;padding:0}"
            "p{margin-top:0;margin-bottom:8px}"
            "strong,b{font-weight:700}em,i{font-style:italic}u{text-decoration:underline}"
            "s,del{text-decoration:line-through}"
            "h1{font-size:20px;font-weight:700;margin-top:4px;margin-bottom:8px}"
            "h2{font-size:18px;font-weight:700;margin-top:4px;margin-bottom:8px}"
            "h3{font-size:16px;font-weight:600;margin-top:4px;margin-bottom:6px}"
            "h4{font-size:15px;font-weight:600;margin-top:4px;margin-bottom:6px}"
            "ul,ol{margin-left:16px;margin-bottom:8px}li{margin-bottom:4px}"
            "blockquote{margin-top:8px;margin-bottom:8px;padding-left:12px;border-left:3px solid %2;color:%3;"
            "font-style:italic}"
            "a{color:%2;text-decoration:underline}"
            "code{font-family:monospace;font-size:13px;background-color:%4;padding:2px 4px}"
            "img{margin-top:8px;margin-bottom:8px}"
            "hr{margin-top:12px;margin-bottom:12px;border-top:1px solid %5}")
            .arg(rgba(c.body), rgba(c.accent), rgba(c.body, 0.8), rgba(c.codeFill, 0.6), rgba(c.divider, 0.5));
    return QStringLiteral("<html><head><style>%1</style></head><body>%2</body></html>")
        .arg(css, sanitizeNoticeHtml(html));
}

QString NoticeStyle::html(const QString& contentHtml, bool dark, const QColor& body, const QColor& divider,
                          const QColor& codeFill)
{
    return styledNoticeHtml(contentHtml, {body, noticeAccent(dark), divider, codeFill});
}

} // namespace tavrel::widgets
