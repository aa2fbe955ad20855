// The notice body comes from the service and is drawn by the rich-text renderer, which fetches
// images, table backgrounds and CSS url(...) on its own. So the body is parsed here the way an
// HTML reader would (quoted and unquoted attributes, entities decoded before any check) and then
// written out again from scratch: only listed tags and attributes, values checked after decoding,
// every attribute double-quoted and every text escaped. Nothing of the input reaches the renderer
// unparsed, so no quoting or entity trick can carry a fetch through.

#include "app/core/widgets/notice_html.h"

#include <QHash>
#include <QSet>
#include <optional>
#include <vector>

namespace tavrel::widgets {

namespace {

/// Named entities a notice may use; any other stays as the literal text it was.
const QHash<QString, char32_t>& namedEntities()
{
    static const QHash<QString, char32_t> table{
        {"amp", U'&'},      {"lt", U'<'},       {"gt", U'>'},      {"quot", U'"'},     {"apos", U'\''},
        {"nbsp", 0xA0},     {"copy", 0xA9},     {"reg", 0xAE},     {"trade", 0x2122},  {"deg", 0xB0},
        {"plusmn", 0xB1},   {"times", 0xD7},    {"divide", 0xF7},  {"middot", 0xB7},   {"bull", 0x2022},
        {"hellip", 0x2026}, {"ndash", 0x2013},  {"mdash", 0x2014}, {"lsquo", 0x2018},  {"rsquo", 0x2019},
        {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"laquo", 0xAB},   {"raquo", 0xBB},    {"yen", 0xA5},
        {"euro", 0x20AC},   {"pound", 0xA3},    {"cent", 0xA2},    {"sect", 0xA7},     {"para", 0xB6},
        {"larr", 0x2190},   {"rarr", 0x2192},   {"uarr", 0x2191},  {"darr", 0x2193},   {"ensp", 0x2002},
        {"emsp", 0x2003},   {"thinsp", 0x2009}, {"zwj", 0x200D},   {"zwnj", 0x200C},   {"shy", 0xAD},
        {"lpar", U'('},     {"rpar", U')'},     {"colon", U':'},   {"semi", U';'},     {"sol", U'/'},
        {"bsol", U'\\'},    {"excl", U'!'},     {"num", U'#'},     {"percnt", U'%'},   {"equals", U'='},
        {"period", U'.'},   {"comma", U','},    {"Tab", U'\t'},    {"NewLine", U'\n'},
    };
    return table;
}

void appendCodePoint(QString& out, char32_t cp)
{
    // NUL, surrogates and values past Unicode never reach the renderer.
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    const char32_t one[1] = {cp};
    out += QString::fromUcs4(one, 1);
}

/// `text` with character references resolved: "&#114;", "&#x72;" (the ";" may be missing, as
/// readers accept it) and the named ones above.
QString decodeEntities(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'\0') {
            ++i;
            continue;
        }
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'#') {
            qsizetype j = i + 2;
            const bool hex = j < text.size() && (text[j] == u'x' || text[j] == u'X');
            if (hex) ++j;
            const qsizetype digitsFrom = j;
            char32_t cp = 0;
            bool overflow = false;
            while (j < text.size()) {
                const char16_t ch = text[j].unicode();
                int value = -1;
                if (ch >= u'0' && ch <= u'9') value = ch - u'0';
                else if (hex && ch >= u'a' && ch <= u'f') value = ch - u'a' + 10;
                else if (hex && ch >= u'A' && ch <= u'F') value = ch - u'A' + 10;
                if (value < 0) break;
                if (cp > 0x10FFFF) overflow = true;
                else cp = cp * (hex ? 16 : 10) + char32_t(value);
                ++j;
            }
            if (j > digitsFrom) {
                if (j < text.size() && text[j] == u';') ++j;
                appendCodePoint(out, overflow ? 0xFFFD : cp);
                i = j;
                continue;
            }
        } else {
            qsizetype j = i + 1;
            while (j < text.size() && j - i <= 10 && text[j].isLetterOrNumber() && text[j].unicode() < 128) ++j;
            if (j < text.size() && text[j] == u';' && j > i + 1) {
                const auto found = namedEntities().constFind(text.sliced(i + 1, j - i - 1).toString());
                if (found != namedEntities().constEnd()) {
                    appendCodePoint(out, *found);
                    i = j + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

QString escapeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&') out += QLatin1String("&amp;");
        else if (c == u'<') out += QLatin1String("&lt;");
        else if (c == u'>') out += QLatin1String("&gt;");
        else if (c == u'"') out += QLatin1String("&quot;");
        else out += c;
    }
    return out;
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// ---- what may be written out ----

/// Tags kept (their attributes still checked one by one).
const QSet<QString>& allowedTags()
{
    static const QSet<QString> tags{"p",     "br",    "hr",    "strong",     "b",   "em",   "i",   "u",   "s",
                                    "del",   "h1",    "h2",    "h3",         "h4",  "h5",   "h6",  "ul",  "ol",
                                    "li",    "a",     "code",  "blockquote", "pre", "span", "div", "sub", "sup",
                                    "small", "table", "thead", "tbody",      "tr",  "td",   "th"};
    return tags;
}

/// Tags dropped together with everything up to their end tag: code, styles, frames, embedded
/// documents and form parts are never shown.
const QSet<QString>& droppedWithContent()
{
    static const QSet<QString> tags{"script",   "style",    "iframe",  "frame",    "frameset", "object", "embed",
                                    "applet",   "noscript", "noembed", "noframes", "template", "title",  "head",
                                    "textarea", "select",   "svg",     "math",     "xmp",      "audio",  "video"};
    return tags;
}

bool isVoid(const QString& tag)
{
    return tag == u"br" || tag == u"hr";
}

bool isDigits(const QString& value, int maxLength)
{
    if (value.isEmpty() || value.size() > maxLength) return false;
    for (const QChar c : value)
        if (c < u'0' || c > u'9') return false;
    return true;
}

/// A CSS value of plain words, numbers, lengths, hex colours and rgb()/rgba(): no url(), no
/// escapes, no comments, no quotes, no other function.
bool isPlainCssValue(const QString& value)
{
    const QString v = value.toLower();
    if (v.isEmpty()) return false;
    qsizetype i = 0;
    while (i < v.size()) {
        const QStringView rest = QStringView(v).sliced(i);
        const qsizetype fn = rest.startsWith(u"rgba(") ? 5 : rest.startsWith(u"rgb(") ? 4 : 0;
        if (fn > 0) {
            qsizetype j = i + fn;
            while (j < v.size()
                   && ((v[j] >= u'0' && v[j] <= u'9') || v[j] == u'.' || v[j] == u',' || v[j] == u'%' || v[j] == u' '))
                ++j;
            if (j >= v.size() || v[j] != u')') return false;
            i = j + 1;
            continue;
        }
        const QChar c = v[i];
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'#' || c == u'%' || c == u'.'
            || c == u',' || c == u'-' || c == u' ';
        if (!plain) return false;
        ++i;
    }
    return true;
}

/// The declarations of a style attribute that only change how text looks.
std::optional<QString> cleanStyle(const QString& style)
{
    static const QSet<QString> properties{"color",     "background-color", "font-weight", "font-style",
                                          "font-size", "text-decoration",  "text-align",  "vertical-align"};
    QStringList kept;
    for (const QString& declaration : style.split(u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon < 0) continue;
        const QString name = declaration.first(colon).trimmed().toLower();
        const QString value = declaration.sliced(colon + 1).simplified();
        if (properties.contains(name) && isPlainCssValue(value)) kept << name + u':' + value;
    }
    if (kept.isEmpty()) return std::nullopt;
    return kept.join(u';');
}

/// The value an attribute keeps on `tag`, or nothing when it goes. `value` is already decoded.
std::optional<QString> cleanAttribute(const QString& tag, const QString& name, const QString& value)
{
    if (name == u"style") return cleanStyle(value);
    if (name == u"align") {
        const QString v = value.trimmed().toLower();
        if (v == u"left" || v == u"right" || v == u"center" || v == u"justify") return v;
        return std::nullopt;
    }
    if (tag == u"a" && name == u"href") {
        // Links are drawn but inert; only web and mail addresses are kept, as written.
        const QString v = value.trimmed();
        const QString lower = v.toLower();
        if (lower.startsWith(u"https://") || lower.startsWith(u"http://") || lower.startsWith(u"mailto:")) return v;
        return std::nullopt;
    }
    if ((tag == u"td" || tag == u"th") && (name == u"colspan" || name == u"rowspan") && isDigits(value.trimmed(), 3))
        return value.trimmed();
    if ((tag == u"td" || tag == u"th") && name == u"valign") {
        const QString v = value.trimmed().toLower();
        if (v == u"top" || v == u"middle" || v == u"bottom") return v;
        return std::nullopt;
    }
    if (tag == u"table" && (name == u"border" || name == u"cellpadding" || name == u"cellspacing")
        && isDigits(value.trimmed(), 2))
        return value.trimmed();
    if (tag == u"ol" && name == u"start" && isDigits(value.trimmed(), 6)) return value.trimmed();
    return std::nullopt;
}

// ---- reading ----

struct Attribute {
    QString name;
    QString value; ///< decoded
};

struct Tag {
    QString name; ///< lower case
    bool closing = false;
    std::vector<Attribute> attributes;
};

/// Reads the HTML markup of a notice one piece at a time.
class Tokenizer {
public:
    explicit Tokenizer(QStringView html) : m_in(html) { }

    bool atEnd() const { return m_pos >= m_in.size(); }

    /// The text up to the next "<" that may open markup, decoded.
    QString text()
    {
        const qsizetype from = m_pos;
        while (m_pos < m_in.size() && !(m_in[m_pos] == u'<' && opensMarkup(m_pos))) ++m_pos;
        return decodeEntities(m_in.sliced(from, m_pos - from));
    }

    /// At a "<" that opens markup: the tag it is, or nothing for a comment, a declaration or
    /// a tag cut off by the end of the input (all of which are dropped).
    std::optional<Tag> markup()
    {
        ++m_pos; // "<"
        if (m_in.sliced(m_pos).startsWith(u"!--")) {
            const qsizetype end = m_in.indexOf(u"-->", m_pos + 3);
            m_pos = end < 0 ? m_in.size() : end + 3;
            return std::nullopt;
        }
        if (m_in[m_pos] == u'!' || m_in[m_pos] == u'?' || (m_in[m_pos] == u'/' && !nextIsLetter(m_pos + 1))) {
            const qsizetype end = m_in.indexOf(u'>', m_pos);
            m_pos = end < 0 ? m_in.size() : end + 1;
            return std::nullopt;
        }
        Tag tag;
        if (m_in[m_pos] == u'/') {
            tag.closing = true;
            ++m_pos;
        }
        const qsizetype nameFrom = m_pos;
        while (m_pos < m_in.size() && !isSpace(m_in[m_pos]) && m_in[m_pos] != u'/' && m_in[m_pos] != u'>') ++m_pos;
        tag.name = m_in.sliced(nameFrom, m_pos - nameFrom).toString().toLower();
        if (!readAttributes(tag.attributes)) return std::nullopt;
        return tag;
    }

    /// Skips everything up to and including the end tag of `name` (or to the end).
    void skipPast(const QString& name)
    {
        const QString closing = QStringLiteral("</") + name;
        for (qsizetype at = m_in.indexOf(closing, m_pos, Qt::CaseInsensitive); at >= 0;
             at = m_in.indexOf(closing, at + 1, Qt::CaseInsensitive)) {
            const qsizetype after = at + closing.size();
            if (after < m_in.size() && !isSpace(m_in[after]) && m_in[after] != u'>' && m_in[after] != u'/') continue;
            m_pos = after;
            std::vector<Attribute> ignored;
            readAttributes(ignored);
            return;
        }
        m_pos = m_in.size();
    }

private:
    bool nextIsLetter(qsizetype at) const { return at < m_in.size() && isAsciiLetter(m_in[at]); }

    /// Whether the "<" at `at` starts markup; otherwise it is a plain character of the text.
    bool opensMarkup(qsizetype at) const
    {
        if (at + 1 >= m_in.size()) return false;
        const QChar next = m_in[at + 1];
        return isAsciiLetter(next) || next == u'/' || next == u'!' || next == u'?';
    }

    /// Reads attributes up to the tag's ">", which a quoted value may contain. False, with
    /// everything consumed, when the input ends first: a tag cut off is no tag.
    bool readAttributes(std::vector<Attribute>& out)
    {
        const bool complete = readAttributesUntilEnd(out);
        if (!complete) m_pos = m_in.size();
        return complete;
    }
    bool readAttributesUntilEnd(std::vector<Attribute>& out)
    {
        for (;;) {
            while (m_pos < m_in.size() && (isSpace(m_in[m_pos]) || m_in[m_pos] == u'/')) ++m_pos;
            if (m_pos >= m_in.size()) return false;
            if (m_in[m_pos] == u'>') {
                ++m_pos;
                return true;
            }
            const qsizetype nameFrom = m_pos++; // a leading "=" belongs to the name
            while (m_pos < m_in.size() && !isSpace(m_in[m_pos]) && m_in[m_pos] != u'/' && m_in[m_pos] != u'>'
                   && m_in[m_pos] != u'=')
                ++m_pos;
            Attribute attribute{m_in.sliced(nameFrom, m_pos - nameFrom).toString().toLower(), {}};
            while (m_pos < m_in.size() && isSpace(m_in[m_pos])) ++m_pos;
            if (m_pos < m_in.size() && m_in[m_pos] == u'=') {
                ++m_pos;
                while (m_pos < m_in.size() && isSpace(m_in[m_pos])) ++m_pos;
                if (m_pos >= m_in.size()) return false;
                const QChar quote = m_in[m_pos];
                if (quote == u'"' || quote == u'\'') {
                    const qsizetype end = m_in.indexOf(quote, m_pos + 1);
                    if (end < 0) return false;
                    attribute.value = decodeEntities(m_in.sliced(m_pos + 1, end - m_pos - 1));
                    m_pos = end + 1;
                } else {
                    const qsizetype from = m_pos;
                    while (m_pos < m_in.size() && !isSpace(m_in[m_pos]) && m_in[m_pos] != u'>') ++m_pos;
                    attribute.value = decodeEntities(m_in.sliced(from, m_pos - from));
                }
            }
            out.push_back(std::move(attribute));
        }
    }

    QStringView m_in;
    qsizetype m_pos = 0;
};

} // namespace

QString sanitizeNoticeHtml(const QString& html)
{
    Tokenizer in(html);
    QString out;
    out.reserve(html.size());
    while (!in.atEnd()) {
        out += escapeText(in.text());
        if (in.atEnd()) break;
        const std::optional<Tag> tag = in.markup();
        if (!tag) continue;
        if (!tag->closing && droppedWithContent().contains(tag->name)) {
            in.skipPast(tag->name);
            continue;
        }
        if (!allowedTags().contains(tag->name)) continue;
        if (tag->closing) {
            if (!isVoid(tag->name)) out += QStringLiteral("</") + tag->name + u'>';
            continue;
        }
        out += u'<' + tag->name;
        QSet<QString> seen;
        for (const Attribute& attribute : tag->attributes) {
            // Readers take the first of a repeated name; a later one never replaces it.
            if (seen.contains(attribute.name)) continue;
            seen.insert(attribute.name);
            const auto value = cleanAttribute(tag->name, attribute.name, attribute.value);
            if (!value) continue;
            out += u' ' + attribute.name + QStringLiteral("=\"") + escapeText(*value) + u'"';
        }
        out += u'>';
    }
    return out;
}

} // namespace tavrel::widgets
