#pragma once

#include <QString>

#include "base/json/json_reader.h"

namespace tavrel::vip {

/// The product's published contacts, stored as received (trimming happens where they show).
struct ProductConfigModel {
    QString customerEmail;
    QString companyEmail;
    QString officialAddress;
    bool operator==(const ProductConfigModel&) const = default;
    /// Missing or null gives ""; any other JSON value is taken as its text form (123 → "123").
    static ProductConfigModel fromJson(const json::Reader& r);
    json::Json toJson() const;
};

} // namespace tavrel::vip
