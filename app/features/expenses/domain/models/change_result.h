#pragma once

#include "records/expense.h"

#include <QString>

namespace kovalta {

// Where a change the user made to an expense ended up.
enum class ChangeOutcome {
    // The server holds it.
    stored,
    // Kept in this computer's outbox; it goes when the server can be reached.
    keptForLater,
    // The server refused it; it waits in this computer for the user to send it again or discard it.
    refused,
};

struct ChangeResult {
    ChangeOutcome outcome = ChangeOutcome::stored;
    // refused: the server's answer, for the user to read.
    QString serverMessage{};
};

// An expense saved: as stored (the server's copy, or the pending one) and where it ended up.
struct SavedExpense {
    Expense expense;
    ChangeResult result{};
};

}  // namespace kovalta
