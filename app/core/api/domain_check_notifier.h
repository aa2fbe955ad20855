#pragma once

#include <QString>

#include "app/core/di/container.h"

namespace tavrel {

/// The API base URL the client uses: the first live one of the configured hosts.
class DomainCheckNotifier : public di::AsyncNotifier<QString> {
protected:
    QCoro::Task<QString> build() override { co_return QString(); }
};

extern const di::AsyncNotifierProvider<DomainCheckNotifier> domainCheckNotifierProvider;

} // namespace tavrel
