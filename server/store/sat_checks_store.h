#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "store/records.h"

namespace kovalta::server {

class Database;

// A stored file of this server ("/api/v1/files/..."): the only XML the SAT checks read.
bool isServerXml(const std::optional<QString>& rutaArchivoXml);
// Before any answer: sin_verificar with a server XML, no_verificable without one.
SatStatus uncheckedSatStatus(const std::optional<QString>& rutaArchivoXml);

// A check taken from the queue by one worker, until it records the outcome
// or its lease runs out (a worker that died).
struct SatCheckJob {
    QString gastoId;
    QString worker;  // the lease holder
    std::optional<QString> rutaArchivoXml;
    std::optional<QString> empresaId;
    SatStatus previous;
    int failedAttempts = 0;
};

// A cancelled or unknown invoice of a trip, as the closing lists it.
struct InvalidInvoice {
    std::optional<QString> uuid;
    QString proveedor;
    QString estado;
};

// Per expense: the SAT's last answer and the queue of checks to make. Every
// instance on one database shares the queue; a check is leased to one worker.
class SatChecksStore {
public:
    explicit SatChecksStore(Database& db) : _db(db) {}

    // Inside the transaction that writes the expense: a new or changed XML
    // forgets the old answer and queues a check (an expense without a server
    // XML is no_verificable). True when a check was queued.
    bool expenseWritten(const ExpenseRecord& expense, const std::optional<QString>& previousXml, const QString& now);
    // Inside the transaction that deletes the expense (its answer goes with it).
    void expenseRemoved(const ExpenseRecord& expense);
    // Queues every expense of the trip with a server XML, due at once. Answers how many.
    int queueTrip(const QString& tripId, const QString& now);
    // Queues again the expenses of open trips and of trips closed since
    // `closedSince`, unless already queued or cancelled (a cancellation is final).
    int queueRecheck(const QString& closedSince, const QString& now);
    // True for the one caller that may run the periodic recheck now: none ran since `notAfter`.
    bool claimRecheck(const QString& notAfter, const QString& now);

    // The next due check, leased to `worker` until `leaseUntil`.
    std::optional<SatCheckJob> claimNext(const QString& worker, const QString& now, const QString& leaseUntil);
    // Records the outcome while the lease is still the worker's (an XML
    // changed meanwhile drops it); `retryAt` queues the check again.
    bool record(const SatCheckJob& job, const SatStatus& status, const std::optional<QString>& uuid,
                const std::optional<QString>& retryAt, int failedAttempts);

    std::vector<InvalidInvoice> invalidInvoices(const QString& tripId);
    // Who closed the trip knowing of these invoices, and when.
    void recordAcknowledgement(const QString& tripId, const QString& userId, const QString& at,
                               const std::vector<InvalidInvoice>& invoices);

private:
    Database& _db;
};

}  // namespace kovalta::server
