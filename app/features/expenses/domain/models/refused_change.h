#pragma once

#include <QHash>
#include <QString>

namespace kovalta {

// A change of an expense the server refused for good; it waits in this
// computer until the user sends it again or discards it.
struct RefusedChange {
    // The server's answer, for the user to read.
    QString message;
    // The expense never reached the server: discarding the change removes it.
    bool isNewExpense = false;

    bool operator==(const RefusedChange&) const = default;
};

// By expense id.
using RefusedChanges = QHash<QString, RefusedChange>;

// Where a refused change stands once it was sent again.
enum class RetryOutcome {
    sent,
    refusedAgain,
    // The server could not be reached: it goes with the outbox later.
    waiting,
};

}  // namespace kovalta
