#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

namespace tavrel {
class Router;
}

namespace tavrel::float_ball {

/// The campaign page's business code for pages the ball opens.
inline constexpr const char* kFloatBallBizCode = "float_ball";

/// Opens `url` as a campaign page of the client: no sign-in required, no title.
void openFloatBallCampaignPage(Router& router, const QString& url);

/// What a tap on a ball that is out opens: nothing for an empty `url`; the system browser for
/// the external type (web addresses only: an address that does not parse does nothing, any
/// other scheme is refused with an error toast; the launcher's answer is ignored); the
/// campaign page otherwise.
QCoro::Task<> openFloatBallPage(QPointer<di::Container> container, QString openType, QString url);

} // namespace tavrel::float_ball
