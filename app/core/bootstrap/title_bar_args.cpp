#include "title_bar_args.h"

namespace tavrel {

std::optional<qint64> tryParseInt(const QString& text)
{
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith('+') || s.startsWith('-')) {
        negative = s.startsWith('-');
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith("0x", Qt::CaseInsensitive)) {
        base = 16;
        s = s.mid(2);
    }
    if (s.isEmpty()) return std::nullopt;
    for (QChar c : s) {
        const bool ok = base == 10 ? c.isDigit() && c.unicode() < 128 : QString("0123456789abcdefABCDEF").contains(c);
        if (!ok) return std::nullopt;
    }
    bool ok = false;
    const qint64 value = s.toLongLong(&ok, base);
    if (!ok) return std::nullopt;
    return negative ? -value : value;
}

std::optional<TitleBarArguments> parseTitleBarArguments(const QStringList& args)
{
    if (args.size() < 2 || args[0] != QLatin1String("web_view_title_bar")) return std::nullopt;
    const auto id = tryParseInt(args[1]);
    if (!id) return std::nullopt;
    const qint64 extra = args.size() > 2 ? tryParseInt(args[2]).value_or(0) : 0;
    return TitleBarArguments{*id, extra};
}

} // namespace tavrel
