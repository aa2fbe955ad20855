#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "base/json/json_reader.h"

namespace tavrel::vip {

/// One package (plan) of a tier. The four price fields keep the service's value as text.
struct Package {
    qint64 id = 0;
    QString name;
    QString desc;
    QString price;
    /// The struck-through list price.
    QString breakPrice;
    QString offPrice;
    /// The price per day.
    QString avgPrice;
    QString badgeText;
    QString productId;
    bool operator==(const Package&) const = default;
    static Package fromJson(const json::Reader& r);
    json::Json toJson() const;
    /// "Package(id: …, name: …, desc: …, price: …, breakPrice: …, …)".
    QString toString() const;
};

/// One tier as the service sends it.
struct PackageGroupData {
    qint64 groupId = 0;
    QString name;
    std::vector<Package> packages;
    bool operator==(const PackageGroupData&) const = default;
    static PackageGroupData fromJson(const json::Reader& r);
    json::Json toJson() const;
    QString toString() const;
};

/// A tier as the screens show it: its name falls back to the tier's own name when empty.
struct PackageGroup {
    qint64 groupId = 0;
    QString name;
    std::vector<Package> packages;
};

/// The body of the packages answer.
struct PackageListData {
    std::vector<PackageGroupData> groups;
    bool operator==(const PackageListData&) const = default;
    static PackageListData fromJson(const json::Reader& r);
    json::Json toJson() const;
    QString toString() const;
    /// The tiers in the order received, none sorted or dropped.
    std::vector<PackageGroup> packageGroups() const;
};

/// The answer's data as the packages call reads it: an object is the list (wrong member types
/// throw json::JsonError), anything else gives no groups.
PackageListData decodePackageListData(const json::Json& data);

/// A price member as text: missing or null "", a string unchanged, a number its shortest
/// decimal text (a real keeps a fractional digit: 20.0 → "20.0"), a boolean "true"/"false".
/// Arrays and objects throw json::JsonError.
QString priceText(const json::Reader& r, std::string_view key);

/// A price as shown: trimmed; a decimal number without fraction as an integer, with one as
/// exactly two decimals rounded half away from zero (on the decimal text itself, so 2.675
/// gives 2.68); anything that is no number, or too large to be a price, as the trimmed text.
QString formatPrice(const QString& text);

/// `text` trimmed as a decimal number with exactly two decimals, rounded half away from zero;
/// none when it is no decimal number or too large to be an amount.
std::optional<QString> decimalWithTwoPlaces(const QString& text);

} // namespace tavrel::vip
