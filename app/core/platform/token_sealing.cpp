#include "core/platform/token_sealing.h"

#include "core/common/async.h"
#include "core/platform/platform.h"

#include <functional>
#include <memory>

namespace kovalta::platform {

namespace {

// The protector's failure reaches the awaiting caller as it was thrown. The
// work holds its own references, so a caller that goes away meanwhile leaves
// nothing dangling on the worker.
QCoro::Task<std::optional<QString>> offThread(std::function<std::optional<QString>(TokenProtector&)> work) {
    auto protector = Platform::current().tokenProtector;
    if (!protector) co_return std::nullopt;
    auto value = std::make_shared<std::optional<QString>>();
    std::function<void()> job = [protector, work = std::move(work), value] { *value = work(*protector); };
    co_await runOffThread(std::move(job));
    std::optional<QString> answer = *value;
    co_return answer;
}

}  // namespace

// The work is built as a local first: g++ 12 mishandles a temporary built in
// the same expression as a co_await.
QCoro::Task<std::optional<QString>> sealToken(QString plain) {
    std::function<std::optional<QString>(TokenProtector&)> work = [plain](TokenProtector& p) {
        return std::optional<QString>(p.seal(plain));
    };
    co_return co_await offThread(std::move(work));
}

QCoro::Task<std::optional<QString>> unsealToken(QString sealed) {
    std::function<std::optional<QString>(TokenProtector&)> work = [sealed](TokenProtector& p) {
        return p.unseal(sealed);
    };
    co_return co_await offThread(std::move(work));
}

}  // namespace kovalta::platform
