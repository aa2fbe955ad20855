#pragma once

// The one history every network tool keeps (HTTP tester, DNS, ping, port scan, WHOIS, ...).
//
// A history is a list of result records, newest first, stored as ONE JSON array text under
// one preference key per tool. To give a new tool a history:
//   1. a record type T with `static T fromJson(const json::Reader&)` (throws json::JsonError
//      on a value of the wrong shape) and `json::Json toJson() const`;
//   2. its key and cap: a `ToolHistoryKey` below (`kPingTestHistory`, ...);
//   3. `ToolHistory<T> history(store, kPingTestHistory); history.load();` once when the tool's
//      service is built, then `insert()` after every result and `clear()` where the tool can.
// The rules every tool shares:
//   - insert puts the record first, then keeps the first `cap` records, then saves the whole list;
//   - the stored list is read once and not cut when read;
//   - a stored text that does not read (not JSON, not an array, one element that does not read)
//     gives an empty history, and a copy of it is kept aside under "<key>.corrupt" at once, so
//     the next save (which replaces the original) loses nothing; each key loads on its own, so
//     one bad history never empties another;
//   - a failed write is ignored: the history in memory stays as it is.
// `decodeToolHistory` is the parse alone (no store), for tests and the fuzz target.

#include <QString>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/json_reader.h"
#include "base/preferences/preference_store.h"

namespace tavrel::tools {

/// A tool's preference key and the most records its history keeps.
struct ToolHistoryKey {
    const char* key;
    int cap;
};

inline constexpr ToolHistoryKey kHttpTestHistory{"http_test_history", 50};
inline constexpr ToolHistoryKey kDnsTestHistory{"dns_test_history", 30};
inline constexpr ToolHistoryKey kPingTestHistory{"ping_test_history", 20};
inline constexpr ToolHistoryKey kPortScanHistory{"port_scan_history", 20};
inline constexpr ToolHistoryKey kWhoisDomainHistory{"whois_domain_history", 20};
inline constexpr ToolHistoryKey kWhoisIpHistory{"whois_ip_history", 20};

/// The suffix of the key under which an unreadable stored history is kept aside.
inline constexpr const char* kCorruptSuffix = ".corrupt";

/// The records of a stored history text, in stored order; the reason when it does not read.
template <class T>
std::expected<std::vector<T>, QString> decodeToolHistory(std::string_view text)
{
    try {
        const json::Json value = json::parseText(text);
        if (!value.is_array()) return std::unexpected(QStringLiteral("not a JSON array"));
        std::vector<T> out;
        out.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i)
            out.push_back(T::fromJson(json::Reader(value[i], "[" + std::to_string(i) + "]")));
        return out;
    } catch (const std::exception& e) {
        return std::unexpected(QString::fromUtf8(e.what()));
    }
}

/// The stored text of `records`: one JSON array, in the given order.
template <class T>
std::string encodeToolHistory(const std::vector<T>& records)
{
    json::Json array = json::Json::array();
    for (const T& r : records) array.push_back(r.toJson());
    return array.dump(-1, ' ', false, json::Json::error_handler_t::replace);
}

template <class T>
class ToolHistory {
public:
    ToolHistory(std::shared_ptr<PreferenceStore> store, ToolHistoryKey key) : m_store(std::move(store)), m_key(key) { }

    /// Reads the stored list (once; later calls do nothing). See the header comment for an
    /// unreadable text.
    void load()
    {
        if (m_loaded) return;
        m_loaded = true;
        if (!m_store) return;
        const std::optional<QVariant> stored = m_store->get(key());
        if (!stored) return;
        const QString text = stored->toString();
        if (text.isEmpty()) return;
        const QByteArray utf8 = text.toUtf8();
        auto decoded = decodeToolHistory<T>(std::string_view(utf8.constData(), std::size_t(utf8.size())));
        if (decoded) {
            m_records = std::move(*decoded);
            return;
        }
        m_unreadable = decoded.error();
        m_store->set(key() + QLatin1String(kCorruptSuffix), text);
    }

    /// A copy, newest first; later changes do not show in it.
    std::vector<T> snapshot() const { return m_records; }
    const std::vector<T>& records() const { return m_records; }
    /// Why the stored text did not read at load; empty when it did (or there was none).
    const QString& unreadable() const { return m_unreadable; }

    /// Puts `record` first, keeps the first `cap` records and saves.
    void insert(T record)
    {
        m_records.insert(m_records.begin(), std::move(record));
        if (m_records.size() > std::size_t(m_key.cap)) m_records.resize(std::size_t(m_key.cap));
        save();
    }

    /// Empties the history and removes its key from the store.
    void clear()
    {
        m_records.clear();
        if (m_store) m_store->remove(key());
    }

    QString key() const { return QLatin1String(m_key.key); }
    int cap() const { return m_key.cap; }

private:
    void save()
    {
        if (!m_store) return;
        m_store->set(key(), QString::fromStdString(encodeToolHistory(m_records)));
    }

    std::shared_ptr<PreferenceStore> m_store;
    ToolHistoryKey m_key;
    std::vector<T> m_records;
    QString m_unreadable;
    bool m_loaded = false;
};

} // namespace tavrel::tools
