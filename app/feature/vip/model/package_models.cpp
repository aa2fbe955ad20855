#include "package_models.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <charconv>

#include "app/core/node/node_models.h"
#include "app/core/preferences/app_constants.h"

namespace tavrel::vip {

namespace {

// Beyond this many integer digits a "price" is no price: it is shown as sent rather than as
// an endless row of digits.
constexpr int kMaxIntegerDigits = 15;

std::string shortestReal(double d)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
    std::string s(buffer, r.ptr);
    // A real keeps a fractional digit so that 20.0 is not mistaken for the integer 20.
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    return s;
}

/// A decimal number split into its digits: sign, the integer digits (no leading zeros, "0"
/// for none) and all fractional digits.
struct Decimal {
    bool negative = false;
    QString integer;
    QString fraction;
};

std::optional<Decimal> parseDecimal(const QString& trimmed)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^([+-]?)(\d*)(?:\.(\d*))?(?:[eE]([+-]?\d+))?$)"));
    const auto m = pattern.match(trimmed);
    if (!m.hasMatch()) return std::nullopt;
    const QString intDigits = m.captured(2), fracDigits = m.captured(3);
    if (intDigits.isEmpty() && fracDigits.isEmpty()) return std::nullopt;
    // The exponent saturates: anything beyond a few thousand is out of range either way.
    qint64 exponent = 0;
    const QString e = m.captured(4);
    if (!e.isEmpty()) {
        const bool minus = e.startsWith(u'-');
        for (QChar c : e) {
            if (!c.isDigit()) continue;
            exponent = std::min<qint64>(exponent * 10 + c.digitValue(), 100000);
        }
        if (minus) exponent = -exponent;
    }
    const QString digits = intDigits + fracDigits;
    const qint64 point = intDigits.size() + exponent;
    Decimal d;
    d.negative = m.captured(1) == QStringLiteral("-");
    if (point <= 0) {
        d.integer = QStringLiteral("0");
        if (-point > 100000) d.fraction = QStringLiteral("0");
        else d.fraction = QString(int(-point), u'0') + digits;
    } else if (point >= digits.size()) {
        if (point > 100000) return std::nullopt;
        d.integer = digits + QString(int(point - digits.size()), u'0');
    } else {
        d.integer = digits.left(int(point));
        d.fraction = digits.mid(int(point));
    }
    while (d.integer.size() > 1 && d.integer.startsWith(u'0')) d.integer.remove(0, 1);
    if (d.integer.isEmpty()) d.integer = QStringLiteral("0");
    return d;
}

bool allZero(const QString& digits)
{
    return std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'0'; });
}

/// Adds one to a string of decimal digits.
QString incremented(QString digits)
{
    int i = int(digits.size()) - 1;
    for (; i >= 0; --i) {
        if (digits[i] == u'9') {
            digits[i] = u'0';
            continue;
        }
        digits[i] = QChar(digits[i].unicode() + 1);
        break;
    }
    if (i < 0) digits.prepend(u'1');
    return digits;
}

QString twoPlaces(const Decimal& d)
{
    QString fraction = d.fraction.leftJustified(3, u'0');
    QString scaled = d.integer + fraction.left(2);
    if (fraction[2].digitValue() >= 5) scaled = incremented(scaled);
    QString integer = scaled.left(scaled.size() - 2);
    while (integer.size() > 1 && integer.startsWith(u'0')) integer.remove(0, 1);
    if (integer.isEmpty()) integer = QStringLiteral("0");
    const QString out = integer + u'.' + scaled.right(2);
    const bool zero = allZero(integer) && allZero(scaled.right(2));
    return (d.negative && !zero ? QStringLiteral("-") : QString()) + out;
}

} // namespace

QString priceText(const json::Reader& r, std::string_view key)
{
    const auto v = r.optional<json::Json>(key);
    if (!v) return {};
    if (v->is_string()) return QString::fromStdString(v->get<std::string>());
    if (v->is_number_integer()) return QString::fromStdString(v->dump());
    if (v->is_number_float()) return QString::fromStdString(shortestReal(v->get<double>()));
    if (v->is_boolean()) return v->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    throw json::JsonError(r.path() + "." + std::string(key) + ": expected scalar, got " + v->type_name());
}

std::optional<QString> decimalWithTwoPlaces(const QString& text)
{
    const auto d = parseDecimal(text.trimmed());
    if (!d || d->integer.size() > kMaxIntegerDigits) return std::nullopt;
    return twoPlaces(*d);
}

QString formatPrice(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {};
    const auto d = parseDecimal(trimmed);
    if (!d || d->integer.size() > kMaxIntegerDigits) return trimmed;
    if (allZero(d->fraction)) return (d->negative && d->integer != QStringLiteral("0") ? "-" : "") + d->integer;
    return twoPlaces(*d);
}

Package Package::fromJson(const json::Reader& r)
{
    Package p;
    p.id = node::readTruncatedInteger(r, "id");
    p.name = r.get<QString>("name");
    p.desc = r.get<QString>("desc");
    p.price = priceText(r, "price");
    p.breakPrice = priceText(r, "break_price");
    p.offPrice = priceText(r, "off_price");
    p.avgPrice = priceText(r, "avg_price");
    p.badgeText = r.get<QString>("badge_text");
    p.productId = r.get<QString>("product_id");
    return p;
}

json::Json Package::toJson() const
{
    json::Json j = json::Json::object();
    j["id"] = id;
    j["name"] = name.toStdString();
    j["desc"] = desc.toStdString();
    j["price"] = price.toStdString();
    j["break_price"] = breakPrice.toStdString();
    j["off_price"] = offPrice.toStdString();
    j["avg_price"] = avgPrice.toStdString();
    j["badge_text"] = badgeText.toStdString();
    j["product_id"] = productId.toStdString();
    return j;
}

QString Package::toString() const
{
    return QStringLiteral("Package(id: %1, name: %2, desc: %3, price: %4, breakPrice: %5, offPrice: %6, avgPrice: %7, "
                          "badgeText: %8, productId: %9)")
        .arg(QString::number(id), name, desc, price, breakPrice, offPrice, avgPrice, badgeText, productId);
}

PackageGroupData PackageGroupData::fromJson(const json::Reader& r)
{
    return PackageGroupData{node::readTruncatedInteger(r, "group_id"), r.get<QString>("name"),
                            r.records<Package>("packages", &Package::fromJson)};
}

json::Json PackageGroupData::toJson() const
{
    json::Json j = json::Json::object();
    j["group_id"] = groupId;
    j["name"] = name.toStdString();
    j["packages"] = json::Json::array();
    for (const auto& p : packages) j["packages"].push_back(p.toJson());
    return j;
}

namespace {
template <class T>
QString listText(const std::vector<T>& items)
{
    QStringList parts;
    for (const auto& i : items) parts << i.toString();
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}
} // namespace

QString PackageGroupData::toString() const
{
    return QStringLiteral("PackageGroupData(groupId: %1, name: %2, packages: %3)")
        .arg(QString::number(groupId), name, listText(packages));
}

PackageListData PackageListData::fromJson(const json::Reader& r)
{
    return PackageListData{r.records<PackageGroupData>("groups", &PackageGroupData::fromJson)};
}

json::Json PackageListData::toJson() const
{
    json::Json j = json::Json::object();
    j["groups"] = json::Json::array();
    for (const auto& g : groups) j["groups"].push_back(g.toJson());
    return j;
}

QString PackageListData::toString() const
{
    return QStringLiteral("PackageListData(groups: %1)").arg(listText(groups));
}

namespace {
// An id outside int's range is no known tier; it must not wrap onto one.
QString tierName(qint64 groupId)
{
    const bool inRange = groupId >= INT32_MIN && groupId <= INT32_MAX;
    return AppConstants::membershipNameForGroup(inRange ? int(groupId) : 0);
}
} // namespace

std::vector<PackageGroup> PackageListData::packageGroups() const
{
    std::vector<PackageGroup> out;
    for (const auto& g : groups)
        out.push_back(PackageGroup{g.groupId, g.name.isEmpty() ? tierName(g.groupId) : g.name, g.packages});
    return out;
}

PackageListData decodePackageListData(const json::Json& data)
{
    if (!data.is_object()) return {};
    return PackageListData::fromJson(json::Reader(data));
}

} // namespace tavrel::vip
