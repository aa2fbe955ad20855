#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include <QtQml/qqmlregistration.h>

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

/// The leading mark of the drawer's version chip, for its controller's `versionMark`: the
/// chip compares it with `VersionMark.Refresh`, `.Loading`, `.Check`, `.Update` and `.Error`.
class VersionMark : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("only its values are used")
public:
    /// The refresh arrow, the loading indicator, a tick, the open-in-new arrow, a warning.
    enum class Value { Refresh, Loading, Check, Update, Error };
    Q_ENUM(Value)
};

/// The colour of the version chip's mark and label, for `versionTone`: `VersionTone.Idle`
/// (text at 0.56), `.Busy` (text at 0.7) or `.Error` (the error colour at 0.78).
class VersionTone : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("only its values are used")
public:
    enum class Value { Idle, Busy, Error };
    Q_ENUM(Value)
};

/// The label, leading mark, tone and enabling of the drawer's version chip.
struct VersionChipModel {
    VersionMark::Value mark = VersionMark::Value::Refresh;
    QString label;
    VersionTone::Value tone = VersionTone::Value::Idle;
    bool enabled = true;
    bool operator==(const VersionChipModel&) const = default;
};

/// The drawer's rows, in the order they show.
enum class DrawerEntry { vip, regions, invite, support, announcement, feedback, share };

/// One row of the drawer: its key (the row's object name after "menu-"), icon and title.
struct DrawerRow {
    DrawerEntry entry;
    QString key;
    QString icon;
    QString title;
};
/// The rows in their three groups.
const std::vector<std::vector<DrawerRow>>& drawerRows();
/// The row of a key; none for a key no row has.
std::optional<DrawerEntry> drawerEntryOf(const QString& key);

/// What a tap on a row does. The drawer closes first and a location (`push`) or a plain page
/// (`pushPage`) opens, or the invitation page opens; customer service and share are the
/// controller's own actions, which close the drawer themselves when their time comes.
struct DrawerTap {
    enum class Kind { push, pushPage, openInvite, customerService, share };
    Kind kind;
    /// The location or the page; empty for the others.
    QString target;
    bool operator==(const DrawerTap&) const = default;
};
DrawerTap drawerTap(DrawerEntry entry);

} // namespace tavrel::face_b
