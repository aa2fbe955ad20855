#pragma once

#include <QPointer>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "app/feature/vip/data/product_config_datasource.h"
#include "app/feature/vip/model/product_config_model.h"

namespace tavrel::vip {

/// The product configuration, fetched once per API client and kept; none until it loaded or
/// when loading failed (the failure is not retried until the client is rebuilt).
class ProductConfigNotifier : public di::Notifier<std::optional<ProductConfigModel>> {
public:
    /// Starts the load at once, without waiting for it; without a data source it stays empty.
    explicit ProductConfigNotifier(std::shared_ptr<ProductConfigDatasource> datasource);

private:
    static QCoro::Task<> loadConfig(QPointer<ProductConfigNotifier> self,
                                    std::shared_ptr<ProductConfigDatasource> datasource);
};

/// Kept alive; rebuilt (empty, fetching again) whenever the API client is rebuilt.
extern const di::NotifierProvider<ProductConfigNotifier> productConfigNotifierProvider;

} // namespace tavrel::vip

namespace tavrel {
// The drawer names these without the feature's namespace.
using vip::ProductConfigModel;
using vip::productConfigNotifierProvider;
} // namespace tavrel
