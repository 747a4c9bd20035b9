// What a save or a deletion of an expense tells its caller: stored on the
// server, kept on this computer for later, or refused by the server.

#include "core/network/http_api_client.h"
#include "features/expenses/data/sync/sync_service.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "support/fake_platform.h"
#include "support/sample_records.h"
#include "support/scripted_server.h"
#include "support/widget_driver.h"

#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// Selects which repository call the case makes on expense G1: a create, an update, or a delete
// that names trip T1.
enum class Write { create, update, remove };
// What this computer holds for the expense before the write.
enum class Before { nothing, unsentCreate, refusedUpdate };

// One row of the table: the write to make, what is already on this computer, how the server
// behaves, and what the caller, the server and the sync lists should show afterwards.
struct OutcomeCase {
    const char* name;
    Write write;
    Before before;
    // When true, down() points the client at a loopback port with no listener, so the write cannot
    // connect; status and body are then ignored.
    bool serverDown;
    int status;  // the server's answer to the write; unused when it is down or not asked
    // Sent back with status; the refused rows expect the repository to pull serverMessage out of
    // its "error" field.
    const char* body;
    ChangeOutcome outcome;
    const char* serverMessage;
    int requests;  // sent for the write itself
    // Length of the sync queue after the write, counting what setup left there.
    int queued;
    // Length of the refused list after the write, counting a refusal made during setup.
    int refused;
};

// Error body whose "error" field is exactly kClosedMessage; rows that expect a refusal compare the
// message byte for byte.
const char* const kClosed = R"({"error":"El viaje VIA-7 está cerrado; no se pueden registrar gastos."})";

// Each test builds a fresh fake platform, scripted server, client, sync service and repository, so
// queue and refused counts start empty.
class ExpenseChangeOutcome : public ::testing::TestWithParam<OutcomeCase> {
protected:
    // Starts pointed at the scripted server, so setup writes reach it unless a case calls down()
    // first.
    ExpenseChangeOutcome() { up(); }
    void up() { client.updateConfig(server.baseUrl()); }
    // Simulates being offline: the request fails to connect instead of getting an HTTP answer;
    // up() points back at the scripted server.
    void down() { client.updateConfig(QStringLiteral("http://127.0.0.1:%1").arg(unusedLoopbackPort())); }

    // Runs the case's write to completion. Create uses amount 250 and update uses 300, so the
    // later monto() check proves which write produced the saved expense.
    ChangeResult write(Write kind, SavedExpense* saved) {
        switch (kind) {
        case Write::create: return runTask(repository.createExpense(sampleExpense("G1", 250), LocalReceipts::upload));
        case Write::update:
            *saved = runTask(repository.updateExpense(sampleExpense("G1", 300), LocalReceipts::upload));
            return saved->result;
        case Write::remove: return runTask(repository.deleteExpense("G1", "T1"));
        }
        // Only reached for a value outside the enum; it returns an empty result instead of falling
        // off the end.
        return {};
    }

    // Members are built in this order and destroyed in reverse, so the client and sync exist
    // before the repository stores their addresses and outlive it.
    FakePlatform platform;
    ScriptedServer server;
    HttpApiClient client;
    SyncService sync;
    // The repository shares the sync service read below, so getQueue() and getRefused() show what
    // the write left behind.
    HttpExpensesRepository repository{&client, &sync};
};

TEST_P(ExpenseChangeOutcome, SaysWhereTheChangeEndedUp) {
    const OutcomeCase& c = GetParam();
    // Queues a create of G1 while offline (keptForLater, no request), then reconnects, so the
    // case's write lands behind an unsent change.
    if (c.before == Before::unsentCreate) {
        down();
        EXPECT_EQ(runTask(repository.createExpense(sampleExpense("G1", 200), LocalReceipts::upload)).outcome,
                  ChangeOutcome::keptForLater);
        up();
    } else if (c.before == Before::refusedUpdate) {
        server.enqueue(ScriptedAnswer::json(409, kClosed));
        EXPECT_EQ(runTask(repository.updateExpense(sampleExpense("G1", 200), LocalReceipts::upload)).result.outcome,
                  ChangeOutcome::refused);
    }
    // Taken after setup, so the request check counts only the case's own write.
    const qsizetype sentBefore = server.requests().size();
    if (c.serverDown)
        down();
    else if (c.status)
        server.enqueue(ScriptedAnswer::json(c.status, c.body));

    // Prefilled with a placeholder so the update path must overwrite it; an unchanged placeholder
    // would fail the monto() == 300 check.
    SavedExpense saved{.expense = sampleExpense("sin-guardar")};
    const ChangeResult result = write(c.write, &saved);

    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.serverMessage, QString::fromUtf8(c.serverMessage));
    EXPECT_EQ(server.requests().size() - sentBefore, c.requests);
    EXPECT_EQ(runTask(sync.getQueue()).size(), c.queued);
    EXPECT_EQ(runTask(sync.getRefused()).size(), c.refused);
    if (c.write == Write::update) {
        // An updated expense is marked pending whenever the server did not store it, whether it
        // was kept for later or refused.
        EXPECT_EQ(saved.expense.isPendingSync(), c.outcome != ChangeOutcome::stored);
        EXPECT_EQ(saved.expense.monto(), 300);
    }
    // What the server did not take is still on this computer, with the trip it belongs to.
    for (const PendingChange& change : runTask(sync.pendingChanges())) EXPECT_EQ(change.item.group, "T1");
}

// Must match kClosed's "error" field exactly, accents included, because it goes through fromUtf8
// before comparing.
const char* const kClosedMessage = "El viaje VIA-7 está cerrado; no se pueden registrar gastos.";

// Non-obvious rows: a 502 with an HTML body is kept for later, not refused; a 404 on delete counts
// as stored; deleting a never-sent create ends with nothing queued and no request; an update
// behind a refused change is refused with the earlier message and makes two refusals; a delete
// behind a refused edit leaves one queued change and no refusal.
INSTANTIATE_TEST_SUITE_P(
    Writes, ExpenseChangeOutcome,
    ::testing::Values(
        OutcomeCase{"CreateStored", Write::create, Before::nothing, false, 201, R"({"id":"G1"})", ChangeOutcome::stored,
                    "", 1, 0, 0},
        OutcomeCase{"CreateOffline", Write::create, Before::nothing, true, 0, "", ChangeOutcome::keptForLater, "", 0, 1,
                    0},
        OutcomeCase{"CreateAfterAServerFault", Write::create, Before::nothing, false, 502, "<html>Bad gateway</html>",
                    ChangeOutcome::keptForLater, "", 1, 1, 0},
        OutcomeCase{"CreateRefused", Write::create, Before::nothing, false, 409, kClosed, ChangeOutcome::refused,
                    kClosedMessage, 1, 0, 1},
        OutcomeCase{"UpdateStored", Write::update, Before::nothing, false, 200, "{}", ChangeOutcome::stored, "", 1, 0,
                    0},
        OutcomeCase{"UpdateOffline", Write::update, Before::nothing, true, 0, "", ChangeOutcome::keptForLater, "", 0, 1,
                    0},
        OutcomeCase{"UpdateRefused", Write::update, Before::nothing, false, 422,
                    R"({"error":"El monto no es válido."})", ChangeOutcome::refused, "El monto no es válido.", 1, 0, 1},
        OutcomeCase{"UpdateBehindAnUnsentCreate", Write::update, Before::unsentCreate, false, 0, "",
                    ChangeOutcome::keptForLater, "", 0, 1, 0},
        OutcomeCase{"UpdateBehindARefusedChange", Write::update, Before::refusedUpdate, false, 0, "",
                    ChangeOutcome::refused, kClosedMessage, 0, 0, 2},
        OutcomeCase{"DeleteStored", Write::remove, Before::nothing, false, 204, "", ChangeOutcome::stored, "", 1, 0, 0},
        OutcomeCase{"DeleteOfAnExpenseAlreadyGone", Write::remove, Before::nothing, false, 404,
                    R"({"error":"No se encontró el gasto."})", ChangeOutcome::stored, "", 1, 0, 0},
        OutcomeCase{"DeleteOffline", Write::remove, Before::nothing, true, 0, "", ChangeOutcome::keptForLater, "", 0, 1,
                    0},
        OutcomeCase{"DeleteRefused", Write::remove, Before::nothing, false, 409, kClosed, ChangeOutcome::refused,
                    kClosedMessage, 1, 0, 1},
        OutcomeCase{"DeleteOfAnExpenseNeverSent", Write::remove, Before::unsentCreate, false, 0, "",
                    ChangeOutcome::stored, "", 0, 0, 0},
        OutcomeCase{"DeleteBehindARefusedEdit", Write::remove, Before::refusedUpdate, false, 0, "",
                    ChangeOutcome::keptForLater, "", 0, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
