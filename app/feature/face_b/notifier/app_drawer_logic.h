#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/api/response_model.h"
#include "base/async/async_value.h"
#include "base/di/container.h"
#include "base/time/clock.h"
#include "app/core/session/user_display_data.h"

namespace tavrel::face_b {

/// The clock of the drawer's copy resets; tests use a fake one.

/// How long a copy view reads "已复制".
inline constexpr Millis kCopiedMs{2000};

/// The lines of the drawer's header; an empty text means the line is absent.
struct DrawerHeaderLines {
    QString name;
    /// "ID: " and the id, copyable.
    QString userId;
    /// The bare invitation code, copyable.
    QString inviteCode;
    /// "手机：" and the masked phone.
    QString phone;
    /// "邮箱：" and the address.
    QString email;
    bool operator==(const DrawerHeaderLines&) const = default;
};
DrawerHeaderLines drawerHeaderLines(const UserDisplayData& data);

/// The badge of "系统公告": the count when it is known and at least 1, else none.
std::optional<QString> unreadBadgeText(const AsyncValue<int>& count);

using tavrel::bareUserId;

/// The confirmation the logout asks for; tests answer it themselves.
using LogoutConfirm = std::function<QCoro::Task<std::optional<bool>>()>;

/// The logout sequence after the button: confirm, close the drawer (`closeDrawer`, only while
/// `drawer` exists), then the shared sign-out (`auth::signOut`). Everything after the close
/// goes through the container only, so a confirmed logout runs to its end also when the drawer
/// went while the question showed.
QCoro::Task<> runLogout(QPointer<QObject> drawer, QPointer<di::Container> container, LogoutConfirm confirm,
                        std::function<void()> closeDrawer);

/// The label, leading mark, tone and enabling of the drawer's version chip.
struct VersionChipModel {
    /// "refresh", "loading", "check", "update" or "error".
    QString mark;
    QString label;
    /// "idle" (text at 0.56), "busy" (text at 0.7) or "error" (error colour at 0.78).
    QString tone;
    bool enabled = true;
    bool operator==(const VersionChipModel&) const = default;
};

} // namespace tavrel::face_b
