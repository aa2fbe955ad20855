#include "tool_text.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace tavrel::tools {

std::expected<MediaType, QString> parseMediaType(const QByteArray& contentType)
{
    // type "/" subtype, then parameters: token "=" (token | quoted string), split by ";".
    static const QRegularExpression head(QStringLiteral(R"(^\s*([!#$%&'*+.^_`|~0-9A-Za-z-]+/[!#$%&'*+.^_`|~0-9A-Za-z-]+)\s*(.*)$)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression param(
        QStringLiteral(R"(^;\s*([!#$%&'*+.^_`|~0-9A-Za-z-]+)\s*=\s*("(?:[^"\\]|\\.)*"|[!#$%&'*+.^_`|~0-9A-Za-z-]+)\s*)"));
    const QString text = QString::fromLatin1(contentType);
    const QRegularExpressionMatch m = head.match(text);
    if (!m.hasMatch()) return std::unexpected(QStringLiteral("Content-Type 不是有效的媒体类型: ") + text.left(200));
    MediaType out{m.captured(1).toLower(), {}};
    QString rest = m.captured(2);
    while (!rest.trimmed().isEmpty()) {
        const QRegularExpressionMatch p = param.match(rest);
        if (!p.hasMatch()) return std::unexpected(QStringLiteral("Content-Type 的参数无法解析: ") + text.left(200));
        QString value = p.captured(2);
        if (value.startsWith(QLatin1Char('"'))) value = value.mid(1, value.size() - 2).replace(QStringLiteral("\\\""), QStringLiteral("\""));
        if (p.captured(1).compare(QLatin1String("charset"), Qt::CaseInsensitive) == 0) out.charset = value.toLower();
        rest = rest.mid(p.capturedLength(0));
    }
    return out;
}

bool isJsonMediaType(const QString& type)
{
    return type == u"application/json" || type == u"application/dns-json" || type.endsWith(u"+json");
}

std::expected<QString, QString> decodeByContentType(const QByteArray& bytes, const QByteArray& contentType)
{
    MediaType media;
    if (!contentType.trimmed().isEmpty()) {
        auto parsed = parseMediaType(contentType);
        if (!parsed) return std::unexpected(parsed.error());
        media = *parsed;
    }
    std::optional<QStringConverter::Encoding> encoding;
    bool ascii = false;
    if (media.charset.isEmpty()) {
        encoding = isJsonMediaType(media.type) ? QStringConverter::Utf8 : QStringConverter::Latin1;
    } else if (media.charset == u"us-ascii" || media.charset == u"ascii") {
        ascii = true;
        encoding = QStringConverter::Latin1;
    } else if (media.charset == u"latin1" || media.charset == u"iso-8859-1") {
        encoding = QStringConverter::Latin1;
    } else {
        encoding = QStringConverter::encodingForName(media.charset.toLatin1().constData());
        if (!encoding || *encoding == QStringConverter::System) encoding = QStringConverter::Latin1;
    }
    if (ascii) {
        for (const char c : bytes)
            if (static_cast<unsigned char>(c) > 0x7F)
                return std::unexpected(QStringLiteral("响应正文不是有效的 US-ASCII 文本"));
    }
    QStringDecoder decoder(*encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::unexpected(QStringLiteral("响应正文不是有效的 %1 文本")
                                   .arg(media.charset.isEmpty() ? QStringLiteral("UTF-8") : media.charset));
    return text;
}

} // namespace tavrel::tools
