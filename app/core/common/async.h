#pragma once

#include <QObject>
#include <QString>
#include <QCoroSignal>
#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kovalta {

namespace detail {
class CompletionSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void completed();
};

template <typename T>
struct RaceState {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    CompletionSignal signal;
};
}  // namespace detail

// Owns a QObject and deletes it from the event loop: a coroutine resumed by
// one of the object's own signals (a reply's finished) may run to its end
// inside that emission, where deleting the emitter at once would pull the
// ground from under it.
struct DeleteLater {
    void operator()(QObject* object) const {
        if (object) object->deleteLater();
    }
};
template <typename T>
using LaterPtr = std::unique_ptr<T, DeleteLater>;

// Awaits `task` for at most `limit`: nothing when the limit passes first (the
// task goes on, its late result is dropped); its error is rethrown.
template <typename T>
QCoro::Task<std::optional<T>> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit) {
    auto state = std::make_shared<detail::RaceState<T>>();
    auto run = [](QCoro::Task<T> inner, std::shared_ptr<detail::RaceState<T>> s) -> QCoro::Task<> {
        try {
            s->value.emplace(co_await std::move(inner));
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
        Q_EMIT s->signal.completed();
    };
    run(std::move(task), state);
    if (!state->done) co_await qCoro(&state->signal, &detail::CompletionSignal::completed, limit);
    if (!state->done) co_return std::nullopt;
    if (state->error) std::rethrow_exception(state->error);
    co_return std::move(state->value);
}

// Runs blocking work (a long file write) on a thread of its own while the
// event loop goes on; its error is rethrown here. The work must not touch
// objects of the calling thread other than through queued calls.
QCoro::Task<> runOffThread(std::function<void()> work);

// Awaits a change and answers why it failed, as failurePrefix + the error's
// text, or nothing when it went through. Callers react outside a catch block,
// where co_await is not allowed.
QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<> change, QString failurePrefix);

}  // namespace kovalta
