#include "log_repository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "engine/directories/app_directories.h"
#include "base/logging/logger.h"
#include "engine/service/singbox_service.h"

namespace tavrel::engine {

QString LogPathResolver::appFile() const
{
    return QDir(m_workingDir).filePath("app.log");
}

QString LogPathResolver::coreFile() const
{
    return QDir(m_workingDir).filePath("box.log");
}

std::string LogFailure::toString() const
{
    return "LogFailure.unexpected(error: " + error.value_or("null") + ", stackTrace: " + stackTrace.value_or("null")
        + ")";
}

namespace {
void emptyFile(const QString& path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw std::runtime_error("cannot create folder for " + path.toStdString());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot empty " + path.toStdString() + ": " + file.errorString().toStdString());
}
} // namespace

QCoro::Task<std::expected<void, LogFailure>> LogRepositoryImpl::init()
{
    try {
        if (!QDir().mkpath(m_paths.workingDir()))
            throw std::runtime_error("cannot create " + m_paths.workingDir().toStdString());
        emptyFile(m_paths.coreFile());
        // When this run's logger writes app.log it has already set the last run's file aside
        // (app.log.1): what app.log holds now are this start-up's first lines, such as a
        // preference store found unreadable and kept aside, and they stay.
        if (!logging::LoggerController::writesTo(m_paths.appFile())) emptyFile(m_paths.appFile());
        co_return std::expected<void, LogFailure>{};
    } catch (const std::exception& e) {
        co_return std::unexpected(LogFailure{e.what(), std::nullopt});
    }
}

const di::Provider<LogPathResolver> logPathResolverProvider("logPathResolverProvider", [](di::Ref& ref) {
    return LogPathResolver(requireDirectories(ref).workingDir);
});

const di::FutureProvider<std::shared_ptr<LogRepository>>
    logRepositoryProvider("logRepositoryProvider", [](di::Ref ref) -> QCoro::Task<std::shared_ptr<LogRepository>> {
        ref.watch(singboxServiceProvider);
        auto repository = std::make_shared<LogRepositoryImpl>(ref.watch(logPathResolverProvider));
        auto result = co_await repository->init();
        if (!result) throw std::runtime_error(result.error().toString());
        co_return repository;
    });

} // namespace tavrel::engine
