#pragma once

#include "core/common/errors.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace kovalta {

// What a load answered: its value, or the text form of its failure.
template <typename T>
struct LoadAnswer {
    std::optional<T> value;  // absent when the load failed
    QString failure;
};

// Lets only the most recently started of an owner's loads through: a load
// that answers after a newer one started, or after its owner went away, is
// dropped, so a slow old answer never overwrites a newer one. The owner holds
// it as a member and passes itself in.
class LatestLoad {
public:
    explicit LatestLoad(QObject* owner) : _owner(owner) {}
    LatestLoad(const LatestLoad&) = delete;
    LatestLoad& operator=(const LatestLoad&) = delete;

    // Awaits `load`: its answer, or nothing when it no longer counts. A
    // failure other than std::exception goes on to the caller.
    template <typename T>
    QCoro::Task<std::optional<LoadAnswer<T>>> run(QCoro::Task<T> load,
                                                  QString (*describe)(const std::exception&) = errorText) {
        // This object dies with its owner: once the owner is gone nothing of
        // it may be read, so the owner is checked first.
        const QPointer<QObject> owner = _owner;
        const quint64 generation = ++_generation;
        LoadAnswer<T> answer;
        try {
            T value = co_await std::move(load);
            answer.value.emplace(std::move(value));
        } catch (const std::exception& e) {
            answer.failure = describe(e);
        }
        if (!owner || generation != _generation) co_return std::nullopt;
        co_return std::move(answer);
    }

    // Outdates the load under way without starting another.
    void drop() { ++_generation; }

private:
    QObject* _owner;
    quint64 _generation = 0;
};

}  // namespace kovalta
