/*
 * Awaits a change, shows its failure text in a snack bar when the context widget still exists, and
 * answers whether it succeeded.
 */
#include "core/widgets/run_change.h"

#include "core/common/async.h"
#include "core/widgets/snack_bar.h"

#include <QPointer>
#include <QWidget>

namespace kovalta {

QCoro::Task<bool> runChange(QWidget* context, QCoro::Task<> change, QString failurePrefix) {
    QPointer guard(context);
    const std::optional<QString> failure = co_await failureOf(std::move(change), failurePrefix);
    // The widget may be deleted while the change runs.
    if (!guard) co_return false;
    if (failure) SnackBar::show(guard, *failure);
    co_return !failure;
}

}  // namespace kovalta
