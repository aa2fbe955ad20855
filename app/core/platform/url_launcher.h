#pragma once

#include <QUrl>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/di/container.h"

namespace tavrel::platform {

/// The URL-launcher plug-in: hands an address to the system (the default browser for web pages).
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    /// Opens `url` in the platform's default mode; false when nothing could open it.
    virtual QCoro::Task<bool> launch(QUrl url) = 0;
};

/// The system's launcher (QDesktopServices); tests override it with a fake.
extern const di::Provider<std::shared_ptr<UrlLauncher>> urlLauncherProvider;

} // namespace tavrel::platform
