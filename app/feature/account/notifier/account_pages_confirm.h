#pragma once

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "app/core/widgets/brand_dialogs.h"

namespace tavrel::account {

/// Asks a yes/no question (title, message, confirm label, cancel label). The account pages ask
/// through the brand dialog; tests answer it themselves.
using AccountPageQuestion = std::function<QCoro::Task<widgets::ConfirmResult>(QString, QString, QString, QString)>;

/// The brand confirm dialog.
inline AccountPageQuestion brandQuestion()
{
    return [](QString title, QString message, QString confirmText, QString cancelText) {
        return widgets::showBrandConfirmDialog(std::move(title), std::move(message), std::move(confirmText),
                                               std::move(cancelText));
    };
}

} // namespace tavrel::account
