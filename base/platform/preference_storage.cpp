#include "preference_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

#include "base/json/json_reader.h"
#include "base/files/stored_files.h"
#include "base/logging/logger.h"

namespace tavrel::platform {

namespace {

const logging::Logger& log()
{
    return logging::Logger::named("preferences");
}

json::Json toJson(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString: return json::utf8(v.toString());
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::Double: return v.toDouble();
    case QMetaType::QStringList: {
        json::Json list = json::Json::array();
        for (const auto& s : v.toStringList()) list.push_back(json::utf8(s));
        return list;
    }
    default: throw std::logic_error("unstorable preference value");
    }
}

/// Stored values keep their kind: every integer is held as a 64-bit integer.
QVariant normalised(const QVariant& v)
{
    return v.typeId() == QMetaType::Int ? QVariant::fromValue(qint64(v.toInt())) : v;
}

} // namespace

std::map<QString, QVariant> parsePreferencesFile(const QByteArray& bytes)
{
    const json::Json doc = json::parseText(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!doc.is_object())
        throw std::runtime_error(std::string("preferences file holds ") + doc.type_name() + ", not an object");
    std::map<QString, QVariant> out;
    for (const auto& [k, v] : doc.items()) {
        const QString key = QString::fromStdString(k);
        if (v.is_string()) {
            out[key] = QString::fromStdString(v.get<std::string>());
        } else if (v.is_boolean()) {
            out[key] = v.get<bool>();
        } else if (v.is_number_integer()) {
            // The store writes signed 64-bit integers only; a larger one would wrap.
            if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
                throw std::runtime_error("preference [" + k + "] holds an integer out of range");
            out[key] = QVariant::fromValue(v.get<qint64>());
        } else if (v.is_number_float()) {
            out[key] = v.get<double>();
        } else if (v.is_array()) {
            QStringList list;
            for (const auto& item : v) {
                if (!item.is_string()) throw std::runtime_error("preference [" + k + "] holds a list of non-texts");
                list << QString::fromStdString(item.get<std::string>());
            }
            out[key] = list;
        } else {
            throw std::runtime_error("preference [" + k + "] holds a " + v.type_name());
        }
    }
    return out;
}

QByteArray preferencesFileText(const std::map<QString, QVariant>& values)
{
    json::Json doc = json::Json::object();
    for (const auto& [k, v] : values) doc[json::utf8(k)] = toJson(v);
    return QByteArray::fromStdString(doc.dump(2));
}

QString FilePreferenceStore::filePath() const
{
    return m_folder.isEmpty() ? QString() : QDir(m_folder).filePath(QString::fromLatin1(kFileName));
}

QCoro::Task<> FilePreferenceStore::locate()
{
    if (m_folder.isEmpty()) m_folder = co_await m_folders->applicationSupportDirectory();
    if (m_folder.isEmpty()) throw std::runtime_error("no application-support folder");
}

QCoro::Task<> FilePreferenceStore::open()
{
    if (m_open) co_return;
    co_await locate();
    QFile file(filePath());
    // A missing file (or folder) is a fresh install: the store starts empty and writes create it.
    if (!QFileInfo::exists(file.fileName())) {
        m_values.clear();
        m_open = true;
        co_return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + file.fileName().toStdString() + ": "
                                 + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    try {
        m_values = parsePreferencesFile(bytes);
    } catch (const json::Json::exception& e) {
        throw std::runtime_error("preferences file is not valid JSON: " + std::string(e.what()));
    }
    m_open = true;
}

QCoro::Task<bool> FilePreferenceStore::setAsideUnreadable()
{
    co_await locate();
    const QString path = filePath();
    if (!QFileInfo::exists(path)) co_return false;
    // Each unreadable file keeps its own name: a second one must not replace the first.
    const auto aside = engine::keepUnreadableAside(path);
    if (!aside) {
        log().error("cannot move the unreadable preferences file aside");
        co_return false;
    }
    log().warning("unreadable preferences file kept as " + QFileInfo(*aside).fileName());
    m_setAside = true;
    co_return true;
}

std::optional<QVariant> FilePreferenceStore::get(const QString& key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return it->second;
}

bool FilePreferenceStore::set(const QString& key, const QVariant& value)
{
    // Writing before the file was read would replace everything stored with this one key.
    if (!m_open || !isStorablePreference(value)) return false;
    const QVariant stored = normalised(value);
    // The same value of the same kind is already in the file: rewriting and syncing the whole
    // file would change nothing (a connect stores the same engine options every time).
    if (const auto it = m_values.find(key);
        it != m_values.end() && it->second.typeId() == stored.typeId() && it->second == stored)
        return true;
    auto next = m_values;
    next[key] = stored;
    if (!save(next)) return false;
    m_values = std::move(next);
    return true;
}

bool FilePreferenceStore::remove(const QString& key)
{
    if (!m_open) return false;
    if (!m_values.contains(key)) return true;
    auto next = m_values;
    next.erase(key);
    if (!save(next)) return false;
    m_values = std::move(next);
    return true;
}

bool FilePreferenceStore::clear()
{
    if (!m_open) return false;
    if (!save({})) return false;
    m_values.clear();
    return true;
}

bool FilePreferenceStore::apply(const std::map<QString, std::optional<QVariant>>& changes)
{
    if (!m_open) return false;
    auto next = m_values;
    for (const auto& [key, value] : changes) {
        if (!value) {
            next.erase(key);
            continue;
        }
        if (!isStorablePreference(*value)) return false;
        next[key] = normalised(*value);
    }
    if (!save(next)) return false;
    m_values = std::move(next);
    return true;
}

QStringList FilePreferenceStore::keys() const
{
    QStringList out;
    for (const auto& [k, v] : m_values) out << k;
    return out;
}

bool FilePreferenceStore::save(const std::map<QString, QVariant>& values)
{
    const QByteArray text = preferencesFileText(values);
    if (!engine::makeOwnerOnlyFolder(m_folder)) {
        log().error("error saving preferences", "cannot create " + m_folder.toStdString());
        if (m_failedSave) m_failedSave(filePath());
        return false;
    }
    QSaveFile file(filePath());
    // The account's e-mail or phone is in here: for the owner only.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(text) != text.size() || !file.commit()) {
        log().error("error saving preferences",
                    QDir::toNativeSeparators(filePath()).toStdString() + ": " + file.errorString().toStdString());
        if (m_failedSave) m_failedSave(filePath());
        return false;
    }
    return true;
}

} // namespace tavrel::platform
