/*
 * Runs a blocking function on a new thread and lets a coroutine wait for it through a completion
 * signal shared with the thread's handlers. An exception from the work is carried back and
 * rethrown in the awaiting coroutine. failureOf turns an awaited change's exception into prefixed
 * text.
 */
#include "core/common/async.h"

#include "core/common/errors.h"

#include <QThread>

namespace kovalta {

QCoro::Task<> runOffThread(std::function<void()> work) {
    struct State {
        bool done = false;
        std::exception_ptr error;
        detail::CompletionSignal signal;
    };
    // Shared by the thread's function, the finished handler and this coroutine.
    auto state = std::make_shared<State>();
    QThread* thread = QThread::create([work = std::move(work), state] {
        try {
            work();
        } catch (...) {
            state->error = std::current_exception();
        }
    });
    // Connected before the start, so a quick thread cannot finish unheard.
    QObject::connect(thread, &QThread::finished, &state->signal, [s = state.get(), thread] {
        thread->deleteLater();
        s->done = true;
        Q_EMIT s->signal.completed();
    });
    thread->start();
    if (!state->done) co_await qCoro(&state->signal, &detail::CompletionSignal::completed);
    if (state->error) std::rethrow_exception(state->error);
}

// For example, a change throwing StateError("x") with prefix P answers P + "Bad state: x".
QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<> change, QString failurePrefix) {
    try {
        co_await std::move(change);
    } catch (const std::exception& e) {
        co_return failurePrefix + errorText(e);
    }
    co_return std::nullopt;
}

}  // namespace kovalta
