#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "base/platform/app_folders.h"
#include "base/preferences/preference_store.h"

namespace tavrel::platform {

/// The values of a preferences file's bytes; raises on anything that is not an object of
/// storable values.
std::map<QString, QVariant> parsePreferencesFile(const QByteArray& bytes);
/// The file's bytes for `values` (each a storable kind).
QByteArray preferencesFileText(const std::map<QString, QVariant>& values);

/// The preference-storage plug-in: one JSON file in the application-support folder. Every
/// change rewrites the file atomically; a change that cannot be written is undone and
/// reported as false.
class FilePreferenceStore final : public PreferenceStore {
public:
    /// The file's name inside the application-support folder.
    static constexpr const char* kFileName = "preferences.json";

    explicit FilePreferenceStore(std::shared_ptr<ApplicationFolders> folders) : m_folders(std::move(folders)) { }

    std::optional<QVariant> get(const QString& key) const override;
    bool set(const QString& key, const QVariant& value) override;
    bool remove(const QString& key) override;
    bool clear() override;
    QStringList keys() const override;
    bool apply(const std::map<QString, std::optional<QVariant>>& changes) override;
    QCoro::Task<> open() override;
    QCoro::Task<bool> setAsideUnreadable() override;
    QString folder() const override { return m_folder; }

    /// The file's full path; empty until the folder is known.
    QString filePath() const;
    /// True once an unreadable file was set aside: every setting started from its default and
    /// the user was signed out.
    bool setAsideAtOpen() const { return m_setAside; }
    /// Calls `failed` with the file's path at every change that cannot be written (each is also
    /// logged); whoever tells the user decides how often.
    void onFailedSave(std::function<void(const QString& path)> failed) { m_failedSave = std::move(failed); }

private:
    QCoro::Task<> locate();
    bool save(const std::map<QString, QVariant>& values);

    std::shared_ptr<ApplicationFolders> m_folders;
    QString m_folder;
    std::map<QString, QVariant> m_values;
    bool m_open = false;
    bool m_setAside = false;
    std::function<void(const QString& path)> m_failedSave;
};

} // namespace tavrel::platform
