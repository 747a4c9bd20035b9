/*
 * Tests that LatestLoad hands back a run's answer only while that run is the newest one started on
 * it, its owner still lives and no drop came in between. Each load is a coroutine that waits on a
 * Gate signal, so the test decides the order in which loads answer. `record` awaits the wrapped
 * run and stores its result in an Outcome. `letAnswer` emits a gate and spins the event loop until
 * that outcome is set. An empty optional means the answer was dropped, and a LoadAnswer carries
 * either a value or a failure text.
 */
#include "core/common/latest_load.h"
#include "support/widget_driver.h"

#include <QCoroSignal>
#include <gtest/gtest.h>

#include <memory>

using namespace kovalta;
using kovalta::testing::waitFor;

namespace {

// Holds a load until the test lets it answer.
class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// The coroutine suspends at the signal, so nothing answers until the gate is emitted. With `fails`
// set it throws instead, and the tests expect `run` to turn that into the text "Exception: "
// followed by the value.
QCoro::Task<QString> answerWhenOpened(Gate* gate, QString value, bool fails) {
    co_await qCoro(gate, &Gate::opened);
    if (fails) throw GenericException(value);
    co_return value;
}

struct Owner : QObject {
    LatestLoad loads{this};
};

using Answer = std::optional<LoadAnswer<QString>>;

// Keeps what a run answered; `finished` tells an answer of nothing apart
// from no answer yet.
struct Outcome {
    bool finished = false;
    Answer answer;
};

// QCoro tasks start eagerly, so this unkept task has already handed the load to LatestLoad and
// suspended by the time `record` returns.
QCoro::Task<> record(QCoro::Task<Answer> run, Outcome* out) {
    out->answer = co_await std::move(run);
    out->finished = true;
}

// The awaited signal resumes its waiter from the event loop.
void letAnswer(Gate& gate, const Outcome& out) {
    Q_EMIT gate.opened();
    // A fatal assertion inside a void helper only returns from the helper, so a timeout here still
    // lets the calling test go on.
    ASSERT_TRUE(waitFor([&] { return out.finished; }));
}

struct RaceCase {
    const char* name;
    bool olderFails;
    bool newerFails;
};

class LatestLoadRace : public ::testing::TestWithParam<RaceCase> {};

TEST_P(LatestLoadRace, AnOlderLoadAnsweringAfterANewerOneStartedIsDropped) {
    const auto& c = GetParam();
    Owner owner;
    Gate olderGate, newerGate;
    Outcome older, newer;
    // Both runs start before either gate opens, so the first one is already the older load when it
    // answers.
    record(owner.loads.run(answerWhenOpened(&olderGate, "vieja", c.olderFails)), &older);
    record(owner.loads.run(answerWhenOpened(&newerGate, "nueva", c.newerFails)), &newer);

    letAnswer(olderGate, older);
    EXPECT_FALSE(older.answer.has_value()) << "the older answer came after a newer load started";
    // The newer gate is still shut, so the newer run must not have finished; this also checks that
    // opening one gate does not resume the other.
    ASSERT_FALSE(newer.finished);

    letAnswer(newerGate, newer);
    ASSERT_TRUE(newer.answer.has_value());
    if (c.newerFails) {
        EXPECT_FALSE(newer.answer->value.has_value());
        EXPECT_EQ(newer.answer->failure, "Exception: nueva");
    } else {
        EXPECT_EQ(newer.answer->value, "nueva");
        EXPECT_TRUE(newer.answer->failure.isEmpty());
    }
}

// The four cases cross a failing or succeeding older load with a failing or succeeding newer one,
// and the older answer is dropped in each.
INSTANTIATE_TEST_SUITE_P(Cases, LatestLoadRace,
                         ::testing::Values(RaceCase{"values", false, false}, RaceCase{"lateFailure", true, false},
                                           RaceCase{"lateValueBeforeFailure", false, true},
                                           RaceCase{"failures", true, true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(LatestLoad, ALoadAnsweringAfterTheNewerOneFinishedIsStillDropped) {
    Owner owner;
    Gate olderGate, newerGate;
    Outcome older, newer;
    record(owner.loads.run(answerWhenOpened(&olderGate, "vieja", false)), &older);
    record(owner.loads.run(answerWhenOpened(&newerGate, "nueva", false)), &newer);
    letAnswer(newerGate, newer);
    ASSERT_TRUE(newer.answer.has_value());
    letAnswer(olderGate, older);
    EXPECT_FALSE(older.answer.has_value());
}

TEST(LatestLoad, TheFailureIsDescribedByTheGivenText) {
    Owner owner;
    Gate gate;
    Outcome outcome;
    record(owner.loads.run(answerWhenOpened(&gate, "sin red", true),
                           [](const std::exception& e) { return QStringLiteral("Falló: ") + errorText(e); }),
           &outcome);
    letAnswer(gate, outcome);
    ASSERT_TRUE(outcome.answer.has_value());
    EXPECT_EQ(outcome.answer->failure, "Falló: Exception: sin red");
}

TEST(LatestLoad, NothingAnswersOnceTheOwnerIsGoneOrTheLoadWasDropped) {
    Gate gate;
    // One gate serves both rounds. In the first round the owner is destroyed before the load
    // answers, and in the second the load is dropped while the owner lives.
    for (const bool ownerGoes : {true, false}) {
        auto owner = std::make_unique<Owner>();
        Outcome outcome;
        record(owner->loads.run(answerWhenOpened(&gate, "tarde", false)), &outcome);
        if (ownerGoes)
            owner.reset();
        else
            owner->loads.drop();
        letAnswer(gate, outcome);
        EXPECT_FALSE(outcome.answer.has_value()) << ownerGoes;
    }
}

}  // namespace

#include "latest_load_test.moc"
