// A notice's HTML from the service as the notice sheet cleans it (sanitizeNoticeHtml). What comes
// out is checked by a reader of its own, not by the sanitizer's code: only listed tags, only the
// attributes each may carry, no url( in a value, no link but http(s) and mail, nothing that
// reads as markup outside a tag, and cleaning the output again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include <QString>

#include "app/core/widgets/notice_html.h"

namespace {

const std::set<QString> kTags{"p",     "br",    "hr",    "strong",     "b",   "em",   "i",   "u",   "s",
                              "del",   "h1",    "h2",    "h3",         "h4",  "h5",   "h6",  "ul",  "ol",
                              "li",    "a",     "code",  "blockquote", "pre", "span", "div", "sub", "sup",
                              "small", "table", "thead", "tbody",      "tr",  "td",   "th"};

bool attributeAllowed(const QString& tag, const QString& name)
{
    if (name == u"style" || name == u"align") return true;
    if (tag == u"a") return name == u"href";
    if (tag == u"td" || tag == u"th") return name == u"colspan" || name == u"rowspan" || name == u"valign";
    if (tag == u"table") return name == u"border" || name == u"cellpadding" || name == u"cellspacing";
    if (tag == u"ol") return name == u"start";
    return false;
}

/// The value as a reader sees it: the four escapes the output uses decoded.
QString decoded(QString value)
{
    value.replace(QLatin1String("&quot;"), QLatin1String("\""));
    value.replace(QLatin1String("&lt;"), QLatin1String("<"));
    value.replace(QLatin1String("&gt;"), QLatin1String(">"));
    value.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return value;
}

/// The value without white space and control characters, lower case: what a lenient reader
/// would still take for a scheme or a function name.
QString squeezed(const QString& value)
{
    QString out;
    for (const QChar c : value)
        if (!c.isSpace() && c.unicode() >= 0x20 && c.unicode() != 0x7F) out += c.toLower();
    return out;
}

void checkValue(const QString& tag, const QString& name, const QString& raw)
{
    if (raw.contains(u'<') || raw.contains(u'>')) std::abort();
    const QString value = squeezed(decoded(raw));
    // A style's value is the only one the renderer reads as CSS.
    if (name == u"style"
        && (value.contains(QLatin1String("url(")) || value.contains(QLatin1String("expression("))
            || value.contains(u'\\') || value.contains(QLatin1String("/*"))))
        std::abort();
    for (const char* scheme : {"javascript:", "vbscript:", "data:", "file:"})
        if (value.startsWith(QLatin1String(scheme))) std::abort();
    if (tag == u"a" && name == u"href" && !value.startsWith(QLatin1String("https://"))
        && !value.startsWith(QLatin1String("http://")) && !value.startsWith(QLatin1String("mailto:")))
        std::abort();
}

bool isNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
}

/// Reads the sanitiser's output: text with escapes, and tags `<name a="v">` or `</name>`.
void checkOutput(const QString& out)
{
    qsizetype i = 0;
    while (i < out.size()) {
        const QChar c = out[i];
        if (c == u'>' || c == u'"') std::abort(); // text escapes both
        if (c != u'<') {
            ++i;
            continue;
        }
        ++i;
        const bool closing = i < out.size() && out[i] == u'/';
        if (closing) ++i;
        const qsizetype nameFrom = i;
        while (i < out.size() && isNameChar(out[i])) ++i;
        const QString tag = out.sliced(nameFrom, i - nameFrom);
        if (!kTags.contains(tag)) std::abort();
        while (!closing && i < out.size() && out[i] == u' ') {
            ++i;
            const qsizetype attributeFrom = i;
            while (i < out.size() && isNameChar(out[i])) ++i;
            const QString name = out.sliced(attributeFrom, i - attributeFrom);
            if (!attributeAllowed(tag, name)) std::abort();
            if (out.sliced(i).startsWith(QLatin1String("=\"")) == false) std::abort();
            i += 2;
            const qsizetype end = out.indexOf(u'"', i);
            if (end < 0) std::abort();
            checkValue(tag, name, out.sliced(i, end - i));
            i = end + 1;
        }
        if (i >= out.size() || out[i] != u'>') std::abort();
        ++i;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString out = tavrel::widgets::sanitizeNoticeHtml(html);
    checkOutput(out);
    if (tavrel::widgets::sanitizeNoticeHtml(out) != out) std::abort();
    return 0;
}
