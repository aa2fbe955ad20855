#include "version_check_status.h"

namespace tavrel::version_update {

QString statusName(VersionCheckStatus status)
{
    switch (status) {
    case VersionCheckStatus::idle: return QStringLiteral("idle");
    case VersionCheckStatus::checking: return QStringLiteral("checking");
    case VersionCheckStatus::latest: return QStringLiteral("latest");
    case VersionCheckStatus::available: return QStringLiteral("available");
    case VersionCheckStatus::error: return QStringLiteral("error");
    }
    return QStringLiteral("idle");
}

QString toString(VersionCheckStatus status)
{
    return QStringLiteral("VersionCheckStatus.") + statusName(status);
}

const di::NotifierProvider<VersionCheckStatusNotifier>
    versionCheckStatusProvider("versionCheckStatusProvider",
                               [](di::Ref&) { return std::make_shared<VersionCheckStatusNotifier>(); });

const di::NotifierProvider<VersionUpdateDialogVisible>
    versionUpdateDialogVisibleProvider("versionUpdateDialogVisibleProvider",
                                       [](di::Ref&) { return std::make_shared<VersionUpdateDialogVisible>(); });

} // namespace tavrel::version_update
