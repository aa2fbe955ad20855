#pragma once

#include <QUrl>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

namespace tavrel::platform {

/// The URL-launcher plug-in: hands an address to the system (the default browser for web pages).
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    /// Opens `url` in the platform's default mode; false when nothing could open it.
    virtual QCoro::Task<bool> launch(QUrl url) = 0;
};

/// Whether an address that came from outside (the service, a page) may be handed to the system
/// browser: only http and https addresses with a host. Anything else (file:, javascript:, custom
/// schemes that start programs) is refused.
bool isWebUrl(const QUrl& url);

/// What the user is told when such an address is refused.
QString refusedUrlMessage();

/// Hands `url` to the launcher only when it is a web address; false when refused or not opened.
QCoro::Task<bool> launchWebUrl(std::shared_ptr<UrlLauncher> launcher, QUrl url);

/// The system's launcher (QDesktopServices); tests override it with a fake.
extern const di::Provider<std::shared_ptr<UrlLauncher>> urlLauncherProvider;

} // namespace tavrel::platform
