#pragma once

#include <span>

namespace tavrel {

/// One translated key: its dotted name, the Chinese text and the English text (UTF-8).
struct TranslationRow {
    const char* key;
    const char* zh;
    const char* en;
};

/// Every translated key, in the table's order.
std::span<const TranslationRow> translationTable();

} // namespace tavrel
