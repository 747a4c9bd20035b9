#include "core/platform/token_sealing.h"

#include "core/platform/platform.h"

#include <QThread>
#include <QCoroThread>

#include <exception>
#include <functional>
#include <memory>

namespace kovalta::platform {

namespace {

// The protector's failure reaches the awaiting caller as it was thrown.
QCoro::Task<std::optional<QString>> offThread(std::function<std::optional<QString>(TokenProtector&)> work) {
    auto protector = Platform::current().tokenProtector;
    if (!protector) co_return std::nullopt;
    struct Outcome {
        std::optional<QString> value;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    // A thread still running is never destroyed: a frame dropped meanwhile waits for it.
    struct Join {
        void operator()(QThread* thread) const {
            thread->wait();
            delete thread;
        }
    };
    std::unique_ptr<QThread, Join> worker(QThread::create([protector, work = std::move(work), outcome] {
        try {
            outcome->value = work(*protector);
        } catch (...) {
            outcome->failure = std::current_exception();
        }
    }));
    worker->start();
    co_await qCoro(worker.get()).waitForFinished();
    if (outcome->failure) std::rethrow_exception(outcome->failure);
    co_return outcome->value;
}

}  // namespace

QCoro::Task<std::optional<QString>> sealToken(QString plain) {
    co_return co_await offThread([plain](TokenProtector& p) { return std::optional<QString>(p.seal(plain)); });
}

QCoro::Task<std::optional<QString>> unsealToken(QString sealed) {
    co_return co_await offThread([sealed](TokenProtector& p) { return p.unseal(sealed); });
}

}  // namespace kovalta::platform
