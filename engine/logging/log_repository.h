#pragma once

#include <QString>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

namespace tavrel::engine {

/// Where the two log files live: app.log (ours) and box.log (the engine library's).
class LogPathResolver {
public:
    explicit LogPathResolver(QString workingDir) : m_workingDir(std::move(workingDir)) { }
    QString workingDir() const { return m_workingDir; }
    QString appFile() const;
    QString coreFile() const;

private:
    QString m_workingDir;
};

/// The only way emptying the log files fails.
struct LogFailure {
    std::optional<std::string> error;
    std::optional<std::string> stackTrace;
    bool operator==(const LogFailure&) const = default;
    /// "LogFailure.unexpected(error: …, stackTrace: …)"
    std::string toString() const;
};

class LogRepository {
public:
    virtual ~LogRepository() = default;
    /// Empties box.log and app.log for this run, creating them (and their folder) when missing.
    virtual QCoro::Task<std::expected<void, LogFailure>> init() = 0;
};

class LogRepositoryImpl final : public LogRepository {
public:
    explicit LogRepositoryImpl(LogPathResolver paths) : m_paths(std::move(paths)) { }
    QCoro::Task<std::expected<void, LogFailure>> init() override;

private:
    LogPathResolver m_paths;
};

extern const di::Provider<LogPathResolver> logPathResolverProvider;
/// Builds the repository and empties the log files; fails with the LogFailure's text.
extern const di::FutureProvider<std::shared_ptr<LogRepository>> logRepositoryProvider;

} // namespace tavrel::engine
