#include "feedback_page_controller.h"

#include <QVariantMap>

#include "app/core/identity/app_info.h"
#include "app/core/qml/qml_scope.h"
#include "app/core/toast/toast.h"
#include "app/feature/feedback/notifier/feedback_notifiers.h"
#include "base/platform/device_info.h"
#include "base/time/container_clock.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::feedback {

namespace {
constexpr Millis kCloseDelay{1000};
const QString kUnknown = QStringLiteral("未知");
} // namespace

FeedbackType problemTypeAt(int index)
{
    switch (index) {
    case 1: return FeedbackType::recharge;
    case 2: return FeedbackType::connection;
    case 3: return FeedbackType::other;
    default: return FeedbackType::bug;
    }
}

QString connectionLabel(const std::optional<connectivity::ConnectionKinds>& kinds)
{
    using connectivity::ConnectionKind;
    if (!kinds) return kUnknown;
    // The first real connection names it; a list of only `none` is no network.
    std::optional<ConnectionKind> kind;
    for (const ConnectionKind k : *kinds)
        if (k != ConnectionKind::none) {
            kind = k;
            break;
        }
    if (!kind) return QStringLiteral("无网络");
    switch (*kind) {
    case ConnectionKind::wifi: return QStringLiteral("WiFi");
    case ConnectionKind::ethernet: return QStringLiteral("以太网");
    case ConnectionKind::mobile: return QStringLiteral("移动网络");
    case ConnectionKind::vpn: return QStringLiteral("VPN");
    case ConnectionKind::bluetooth: return QStringLiteral("蓝牙");
    case ConnectionKind::other: return QStringLiteral("其他网络");
    case ConnectionKind::none: return QStringLiteral("无网络");
    }
    return kUnknown;
}

QString factOrUnknown(const QString& value)
{
    return value.trimmed().isEmpty() ? kUnknown : value.trimmed();
}

FeedbackPageController::~FeedbackPageController()
{
    // The page's reactions go with it: a loading toast it put up must not outlive it.
    if (m_submitting) Toast::hide();
}

void FeedbackPageController::setSelectedIndex(int index)
{
    if (index < 0 || index > 3 || index == m_selectedIndex) return;
    m_selectedIndex = index;
    emit selectedIndexChanged();
}

QVariantList FeedbackPageController::problemTypes() const
{
    static const char* const icons[] = {"bug", "card", "wifi", "help"};
    QVariantList out;
    for (int i = 0; i < 4; ++i)
        out.append(QVariantMap{{QStringLiteral("label"), displayLabel(problemTypeAt(i))},
                               {QStringLiteral("icon"), QString::fromLatin1(icons[i])}});
    return out;
}

QVariantList FeedbackPageController::deviceFacts() const
{
    const auto row = [](const char* label, const QString& value) {
        return QVariantMap{{QStringLiteral("label"), QString::fromUtf8(label)}, {QStringLiteral("value"), value}};
    };
    return {row("设备型号", m_model), row("系统版本", m_osVersion), row("APP版本", m_appVersion),
            row("网络环境", m_network)};
}

void FeedbackPageController::setContainer(di::Container* container)
{
    m_container = container;
    attach();
}

void FeedbackPageController::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
    attach();
}

void FeedbackPageController::attach()
{
    if (!m_container) return;
    m_subscription =
        m_container->listen(feedbackNotifierProvider, [this](const FeedbackState& state) { follow(state); });
    readDeviceFacts();
}

QCoro::Task<> FeedbackPageController::readDeviceFacts()
{
    QPointer<FeedbackPageController> self(this);
    QPointer<di::Container> c = m_container;
    if (!c) co_return;
    auto device = c->read(platform::deviceInfoProvider);
    auto connectivity = c->read(connectivity::connectivityPluginProvider);
    QString model, os, version;
    std::optional<connectivity::ConnectionKinds> kinds;
    // A fact that cannot be read shows as unknown (factOrUnknown, connectionLabel below); the
    // log says why.
    const auto& log = logging::Logger::named("FeedbackPageController");
    try {
        model = co_await device->deviceModel();
    } catch (...) {
        rethrowIfAbandoned();
        log.caught(QStringLiteral("device model unreadable"));
    }
    try {
        os = co_await device->operatingSystemVersion();
    } catch (...) {
        rethrowIfAbandoned();
        log.caught(QStringLiteral("system version unreadable"));
    }
    if (!c) co_return;
    try {
        const AppInfoEntity app = co_await c->future(appInfoProvider);
        version = app.version.isEmpty() ? QString() : QStringLiteral("v") + app.version;
    } catch (...) {
        rethrowIfAbandoned();
        log.caught(QStringLiteral("app version unreadable"));
    }
    try {
        kinds = co_await connectivity->checkConnectivity();
    } catch (...) {
        rethrowIfAbandoned();
        log.caught(QStringLiteral("connection kind unreadable"));
    }
    if (!self) co_return;
    self->m_model = factOrUnknown(model);
    self->m_osVersion = factOrUnknown(os);
    self->m_appVersion = factOrUnknown(version);
    self->m_network = connectionLabel(kinds);
    emit self->deviceFactsChanged();
}

void FeedbackPageController::setSubmitting(bool submitting)
{
    if (m_submitting == submitting) return;
    m_submitting = submitting;
    emit submittingChanged();
}

void FeedbackPageController::follow(const FeedbackState& state)
{
    std::visit(overloaded{
                   [](const FeedbackInitial&) {},
                   [this](const FeedbackSubmitting&) {
                       setSubmitting(true);
                       Toast::loading(QStringLiteral("正在提交反馈..."));
                   },
                   [this](const FeedbackSuccess&) {
                       setSubmitting(false);
                       Toast::hide();
                       Toast::success(QStringLiteral("反馈提交成功，感谢您的建议！"));
                       m_closeTimer = clockOf(m_container).schedule(kCloseDelay, [this] {
                           if (m_container) m_container->notifier(feedbackNotifierProvider)->reset();
                           emit closeRequested();
                       });
                   },
                   [this](const FeedbackError&) {
                       // Failed: the next click tries again.
                       m_submitTicket.release();
                       setSubmitting(false);
                       Toast::hide();
                       Toast::error(QStringLiteral("提交失败，请稍后重试"));
                   },
               },
               state);
}

void FeedbackPageController::submit(const QString& text)
{
    if (!m_container) return;
    // Asked first: the rest of a double click on an empty form repeats no error.
    auto ticket = m_submitGate.enter(clockOf(m_container));
    if (!ticket) return;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        Toast::error(QStringLiteral("请输入问题描述"));
        return;
    }
    // Held until the feedback failed, or, once it was sent, for good: the page leaves then.
    m_submitTicket = std::move(ticket);
    m_container->notifier(feedbackNotifierProvider)->submitFeedback(trimmed, problemTypeAt(m_selectedIndex));
}

} // namespace tavrel::feedback
