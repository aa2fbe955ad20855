#include "host_input.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>

namespace tavrel::tools {

namespace {

bool looksNumeric(const QString& host)
{
    static const QRegularExpression digitsAndDots(QStringLiteral("^[0-9.]+$"));
    return digitsAndDots.match(host).hasMatch();
}

// One label of a domain name: letters (any script, for internationalised names), digits and
// inner hyphens, at most 63 characters.
bool validLabel(const QString& label)
{
    if (label.isEmpty() || label.size() > 63) return false;
    if (label.startsWith(u'-') || label.endsWith(u'-')) return false;
    for (const QChar c : label)
        if (!(c.isLetterOrNumber() || c == u'-')) return false;
    return true;
}

} // namespace

std::optional<QString> hostInputProblem(const QString& host)
{
    if (host.contains(QStringLiteral("://")) || host.contains(u'/'))
        return QStringLiteral("请只输入主机名或 IP 地址，不要带 http:// 或路径");
    for (const QChar c : host)
        if (c.isSpace()) return QStringLiteral("主机地址中不能有空格");
    QString bare = host;
    if (bare.startsWith(u'[') && bare.endsWith(u']')) bare = bare.mid(1, bare.size() - 2);
    if (bare.contains(u':')) {
        QHostAddress v6;
        if (v6.setAddress(bare) && v6.protocol() == QAbstractSocket::IPv6Protocol) return std::nullopt;
        return QStringLiteral("请只输入主机名或 IP 地址，不要带端口号");
    }
    if (looksNumeric(bare)) {
        const QStringList parts = bare.split(u'.');
        bool valid = parts.size() == 4;
        for (const QString& part : parts) {
            bool ok = false;
            const int value = part.toInt(&ok);
            valid = valid && ok && part.size() <= 3 && value >= 0 && value <= 255;
        }
        if (!valid) return QStringLiteral("IP 地址无效：应为四段 0 到 255 的数字，例如 8.8.8.8");
        return std::nullopt;
    }
    QString name = bare.endsWith(u'.') ? bare.chopped(1) : bare;
    if (name.size() > 253) return QStringLiteral("主机名过长");
    for (const QString& label : name.split(u'.'))
        if (!validLabel(label)) return QStringLiteral("主机名无效：只能包含字母、数字、连字符和点");
    return std::nullopt;
}

} // namespace tavrel::tools
