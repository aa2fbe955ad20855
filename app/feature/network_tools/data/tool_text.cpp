#include "tool_text.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace tavrel::tools {

std::expected<MediaType, QString> parseMediaType(const QByteArray& contentType)
{
    // type "/" subtype, then parameters: token "=" (token | quoted string), split by ";".
    static const QRegularExpression head(
        QStringLiteral(R"(^\s*([!#$%&'*+.^_`|~0-9A-Za-z-]+/[!#$%&'*+.^_`|~0-9A-Za-z-]+)\s*(.*)$)"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression param(QStringLiteral(
        R"(^;\s*([!#$%&'*+.^_`|~0-9A-Za-z-]+)\s*=\s*("(?:[^"\\]|\\.)*"|[!#$%&'*+.^_`|~0-9A-Za-z-]+)\s*)"));
    const QString text = QString::fromLatin1(contentType);
    const QRegularExpressionMatch m = head.match(text);
    if (!m.hasMatch()) return std::unexpected(QStringLiteral("Content-Type 不是有效的媒体类型: ") + text.left(200));
    MediaType out{m.captured(1).toLower(), {}};
    QString rest = m.captured(2);
    while (!rest.trimmed().isEmpty()) {
        const QRegularExpressionMatch p = param.match(rest);
        if (!p.hasMatch()) return std::unexpected(QStringLiteral("Content-Type 的参数无法解析: ") + text.left(200));
        QString value = p.captured(2);
        if (value.startsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2).replace(QStringLiteral("\\\""), QStringLiteral("\""));
        if (p.captured(1).compare(QLatin1String("charset"), Qt::CaseInsensitive) == 0) out.charset = value.toLower();
        rest = rest.mid(p.capturedLength(0));
    }
    return out;
}

bool isJsonMediaType(const QString& type)
{
    return type == u"application/json" || type == u"application/dns-json" || type.endsWith(u"+json");
}

namespace {

/// How a body of `contentType` decodes: its encoding, whether only ASCII is allowed, and the
/// charset's name for a message.
struct BodyEncoding {
    QStringConverter::Encoding encoding = QStringConverter::Latin1;
    bool ascii = false;
    QString name;
};

std::expected<BodyEncoding, QString> encodingOf(const QByteArray& contentType)
{
    MediaType media;
    if (!contentType.trimmed().isEmpty()) {
        auto parsed = parseMediaType(contentType);
        if (!parsed) return std::unexpected(parsed.error());
        media = *parsed;
    }
    BodyEncoding out;
    out.name = media.charset.isEmpty() ? QStringLiteral("UTF-8") : media.charset;
    if (media.charset.isEmpty()) {
        out.encoding = isJsonMediaType(media.type) ? QStringConverter::Utf8 : QStringConverter::Latin1;
    } else if (media.charset == u"us-ascii" || media.charset == u"ascii") {
        out.ascii = true;
    } else if (media.charset != u"latin1" && media.charset != u"iso-8859-1") {
        const auto named = QStringConverter::encodingForName(media.charset.toLatin1().constData());
        if (named && *named != QStringConverter::System) out.encoding = *named;
    }
    return out;
}

QString invalidText(const BodyEncoding& e)
{
    return e.ascii ? QStringLiteral("响应正文不是有效的 US-ASCII 文本")
                   : QStringLiteral("响应正文不是有效的 %1 文本").arg(e.name);
}

bool allAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) > 0x7F) return false;
    return true;
}

/// A decoder that carries a character cut between two pieces over to the next, and tells
/// whether one is left over at the end.
class PieceDecoder : public QStringDecoder {
public:
    explicit PieceDecoder(QStringConverter::Encoding e) : QStringDecoder(e) { }
    bool midCharacter() const { return state.remainingChars != 0; }
};

} // namespace

std::expected<QString, QString> decodeByContentType(const QByteArray& bytes, const QByteArray& contentType)
{
    const auto e = encodingOf(contentType);
    if (!e) return std::unexpected(e.error());
    if (e->ascii && !allAscii(bytes)) return std::unexpected(invalidText(*e));
    QStringDecoder decoder(e->encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::unexpected(invalidText(*e));
    return text;
}

std::expected<QString, QString> decodePrefixByContentType(const QByteArray& bytes, const QByteArray& contentType,
                                                          qsizetype prefixBytes)
{
    const auto e = encodingOf(contentType);
    if (!e) return std::unexpected(e.error());
    if (e->ascii && !allAscii(bytes)) return std::unexpected(invalidText(*e));
    PieceDecoder decoder(e->encoding);
    const QByteArrayView all(bytes);
    QString prefix = decoder.decode(all.first(std::min(prefixBytes, all.size())));
    // The rest is only checked, a piece at a time: its text is never held whole.
    constexpr qsizetype kPiece = 256 * 1024;
    for (qsizetype at = prefixBytes; at < all.size() && !decoder.hasError(); at += kPiece) {
        // Decoding happens when the result becomes a string.
        const QString piece = decoder.decode(all.sliced(at, std::min(kPiece, all.size() - at)));
        Q_UNUSED(piece);
    }
    if (decoder.hasError() || decoder.midCharacter()) return std::unexpected(invalidText(*e));
    return prefix;
}

} // namespace tavrel::tools
