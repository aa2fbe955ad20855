#include "share_link_notifier.h"

#include <cxxabi.h>
#include <typeinfo>

#include "app/core/share/share_service.h"
#include "app/feature/invite_binding/data/invite_binding_datasource.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::invite_binding {

namespace {

const logging::Logger& log()
{
    return logging::Logger::app();
}

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

/// A success envelope whose data is null: there is no invitation to read.
struct NullDataError : std::runtime_error {
    NullDataError() : std::runtime_error("invite_info data is null") { }
};

QString errorTypeName(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const NullDataError&) {
        return QStringLiteral("NullDataError");
    } catch (const std::exception& e) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        const QString name = status == 0 ? QString::fromLatin1(demangled) : QString::fromLatin1(typeid(e).name());
        std::free(demangled);
        return name;
    } catch (...) {
        rethrowIfAbandoned();
        return QStringLiteral("unknown");
    }
}

QString failureDetail(const api::ResponseFailure& failure)
{
    return failure.when([](const api::ApiFailure& a) { return QStringLiteral("api code=") + QString::number(a.code); },
                        [](const api::DioErrorFailure& d) {
                            return QStringLiteral("network type=") + api::failureKindName(d.error.kind);
                        },
                        [](const api::UnexpectedFailure&) { return QStringLiteral("parse type=UnexpectedFailure"); });
}

} // namespace

QCoro::Task<std::optional<InviteInfoData>> ShareLinkNotifier::getShareInfo()
{
    QPointer<ShareLinkNotifier> self(this);
    QPointer<di::Container> c = m_container;
    if (!c) co_return std::nullopt;
    // Held until the call ends, so the drawer may stop watching meanwhile.
    di::Subscription keepAlive = c->listen(shareLinkNotifierProvider, [](const auto&) {});
    setState(std::nullopt);
    std::optional<InviteInfoData> outcome;
    try {
        log().info(QStringLiteral("[Share] invite_info request started"));
        auto datasource = c->read(inviteBindingDatasourceProvider);
        const auto r = co_await datasource->getInviteInfo();
        if (!r) {
            log().warning(QStringLiteral("[Share] invite_info failed: ") + failureDetail(r.error()));
        } else {
            if (!*r) throw NullDataError();
            const InviteInfoData& info = **r;
            const QString payload = buildSharePayload(info.shareText, info.url);
            log().info(QStringLiteral("[Share] invite_info received: hasText=")
                       + boolText(!info.shareText.trimmed().isEmpty()) + QStringLiteral(" hasUrl=")
                       + boolText(!info.url.trimmed().isEmpty()));
            if (!payload.isEmpty()) outcome = info;
        }
    } catch (...) {
        rethrowIfAbandoned();
        log().error(QStringLiteral("[Share] invite_info failed: type=") + errorTypeName(std::current_exception()));
        outcome.reset();
    }
    if (outcome && self) self->setState(outcome);
    co_return std::optional<InviteInfoData>(outcome);
}

const di::NotifierProvider<ShareLinkNotifier> shareLinkNotifierProvider(
    "shareLinkNotifierProvider", [](di::Ref& ref) { return std::make_shared<ShareLinkNotifier>(ref.container()); },
    di::Lifetime::AutoDispose);

const di::NotifierProvider<RewardStatusNotifier> rewardStatusNotifierProvider(
    "rewardStatusNotifierProvider", [](di::Ref&) { return std::make_shared<RewardStatusNotifier>(); },
    di::Lifetime::AutoDispose);

} // namespace tavrel::invite_binding
