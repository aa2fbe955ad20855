#include "error_hooks.h"

#include <atomic>

#include "base/logging/logger.h"

namespace tavrel {

namespace {
std::atomic<void (*)()> g_installer{nullptr};
std::atomic<bool (*)(const std::exception_ptr&)> g_reporter{nullptr};
} // namespace

void setErrorHooksInstaller(void (*installer)())
{
    g_installer = installer;
}

void installErrorHooks()
{
    if (auto* install = g_installer.load()) install();
}

void setUncaughtErrorReporter(bool (*reporter)(const std::exception_ptr&))
{
    g_reporter = reporter;
}

void reportUncaughtError(const std::exception_ptr& error)
{
    if (auto* report = g_reporter.load(); report && report(error)) return;
    logging::Logger::logPlatformDispatcherError(error, {});
}

} // namespace tavrel
