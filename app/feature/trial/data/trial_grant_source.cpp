#include "trial_grant_source.h"

#include <QPointer>

#include "app/core/session/user_info_notifier.h"
#include "app/feature/free_member/data/free_member_datasource.h"

namespace tavrel::trial {

namespace {

class FreeMemberGrantSource final : public TrialGrantSource {
public:
    explicit FreeMemberGrantSource(di::Container& container) : m_container(&container) { }

    QCoro::Task<api::Result<free_member::FreeMemberClaimStatus>> status() override
    {
        // Read at the call: the data source is rebuilt with the API client (a new token).
        auto datasource = datasourceOrNull();
        if (!datasource) co_return std::unexpected(api::ResponseFailure::unexpected(QStringLiteral("容器已释放")));
        co_return co_await datasource->getClaimStatus();
    }

    QCoro::Task<api::Result<free_member::FreeMemberClaimResult>> claim() override
    {
        auto datasource = datasourceOrNull();
        if (!datasource) co_return std::unexpected(api::ResponseFailure::unexpected(QStringLiteral("容器已释放")));
        auto result = co_await datasource->claim();
        if (result && result->claimed && m_container) {
            // The membership shown elsewhere includes the gift only once the user record is loaded again.
            auto users = m_container->notifier(userInfoNotifierProvider);
            co_await users->refresh();
        }
        co_return result;
    }

private:
    std::shared_ptr<free_member::FreeMemberDatasource> datasourceOrNull() const
    {
        if (!m_container) return nullptr;
        return m_container->read(free_member::freeMemberDatasourceProvider);
    }

    QPointer<di::Container> m_container;
};

} // namespace

const di::Provider<std::shared_ptr<TrialGrantSource>>
    trialGrantSourceProvider("trialGrantSourceProvider", [](di::Ref& ref) -> std::shared_ptr<TrialGrantSource> {
        return std::make_shared<FreeMemberGrantSource>(ref.container());
    });

} // namespace tavrel::trial
