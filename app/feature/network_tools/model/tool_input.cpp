#include "tool_input.h"

#include <QRegularExpression>
#include <QUrl>

namespace tavrel::tools {

std::optional<QString> domainNameProblem(const QString& text)
{
    if (text.isEmpty()) return QStringLiteral("请输入域名");
    if (text.contains(QStringLiteral("://")) || text.contains(QLatin1Char('/')))
        return QStringLiteral("请只输入域名，不要带 http:// 或路径");
    if (text.contains(QLatin1Char(' '))) return QStringLiteral("域名不能含有空格");
    QString name = text;
    if (name.endsWith(QLatin1Char('.'))) name.chop(1);
    // Names in other scripts: their ASCII form decides.
    const QByteArray ace = QUrl::toAce(name);
    if (ace.isEmpty()) return QStringLiteral("请输入有效的域名，例如 example.com");
    if (ace.size() > 253) return QStringLiteral("域名太长（最多 253 个字符）");
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_-]{0,61}[A-Za-z0-9_])?$"));
    const QStringList labels = QString::fromLatin1(ace).split(QLatin1Char('.'));
    for (const QString& l : labels)
        if (!label.match(l).hasMatch()) return QStringLiteral("请输入有效的域名，例如 example.com");
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (digits.match(labels.back()).hasMatch()) return QStringLiteral("请输入有效的域名，例如 example.com");
    return std::nullopt;
}

std::optional<QHostAddress> ipAddressOf(const QString& text)
{
    if (text.contains(QLatin1Char(':'))) {
        QHostAddress v6;
        if (v6.setAddress(text) && v6.protocol() == QAbstractSocket::IPv6Protocol) return v6;
        return std::nullopt;
    }
    static const QRegularExpression quad(QStringLiteral(
        "^(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])(\\.(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])){3}$"));
    if (!quad.match(text).hasMatch()) return std::nullopt;
    return QHostAddress(text);
}

QString invalidIpText()
{
    return QStringLiteral("请输入有效的 IP 地址，例如 8.8.8.8");
}

QString reverseLookupName(const QHostAddress& address)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 v = address.toIPv4Address();
        return QStringLiteral("%1.%2.%3.%4.in-addr.arpa")
            .arg(v & 0xFF)
            .arg((v >> 8) & 0xFF)
            .arg((v >> 16) & 0xFF)
            .arg((v >> 24) & 0xFF);
    }
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    QStringList nibbles;
    for (int i = 15; i >= 0; --i) {
        nibbles << QString::number(v6[i] & 0x0F, 16) << QString::number((v6[i] >> 4) & 0x0F, 16);
    }
    return nibbles.join(QLatin1Char('.')) + QStringLiteral(".ip6.arpa");
}

bool isInternalHost(const QString& host)
{
    QString h = host.trimmed().toLower();
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']'))) h = h.mid(1, h.size() - 2);
    if (h.endsWith(QLatin1Char('.'))) h.chop(1);
    if (h == u"localhost" || h.endsWith(u".localhost")) return true;
    QHostAddress a;
    if (!a.setAddress(h)) return false;
    // An IPv4 address written in IPv6 form counts as that address.
    bool mapped = false;
    const quint32 v4 = a.toIPv4Address(&mapped);
    if (a.protocol() == QAbstractSocket::IPv4Protocol || mapped) {
        const auto in = [v4](quint32 net, int bits) { return (v4 >> (32 - bits)) == (net >> (32 - bits)); };
        return in(0x00000000, 8) || in(0x0A000000, 8) || in(0x7F000000, 8) || in(0xA9FE0000, 16) || in(0xAC100000, 12)
            || in(0xC0A80000, 16) || in(0x64400000, 10);
    }
    if (a.isLoopback() || a == QHostAddress::AnyIPv6) return true;
    const Q_IPV6ADDR v6 = a.toIPv6Address();
    return (v6[0] & 0xFE) == 0xFC || (v6[0] == 0xFE && (v6[1] & 0xC0) == 0x80);
}

} // namespace tavrel::tools
