#pragma once

#include "features/expenses/data/sync/local_receipts.h"
#include "records/expense.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QCoroTask>

namespace kovalta {

class HttpApiClient;

enum class ReceiptField { pdf, xml, photo };

// Sends one expense to the server, the same way whether it is saved online or
// sent later from the outbox: local receipt files are uploaded first, then
// the expense body goes out.
class ExpenseUploader {
public:
    ExpenseUploader(HttpApiClient* client, Expense expense, LocalReceipts local)
        : _client(client), _expense(std::move(expense)), _local(local) {}

    // The expense with the receipt references prepared so far: after a failed
    // upload the files uploaded before it already carry their server address.
    const Expense& expense() const { return _expense; }

    // In the given order: a missing reference stays missing, a server
    // reference stays, a local file that exists is uploaded and replaced by
    // the answered address, and a path with no file behind it is kept as it is.
    // With LocalReceipts::keepAsText no local path is even looked at.
    QCoro::Task<> prepareReceipts(QList<ReceiptField> order);

    // POST to the trip's expenses. The expense's id goes as Idempotency-Key, so
    // a create whose answer was lost and is sent again is stored only once.
    QCoro::Task<QJsonValue> create(QString tripId);
    // PUT to /api/v1/expenses/{expenseId}.
    QCoro::Task<QJsonValue> update(QString expenseId);

    // The body of a create or update; absent values as null.
    static QJsonObject body(const Expense& expense);
    // "http…" and "/api/v1/files/…" references are already on the server.
    static bool isServerReference(const QString& reference);

private:
    HttpApiClient* _client;
    Expense _expense;
    LocalReceipts _local;
};

}  // namespace kovalta
