#pragma once

#include "features/expenses/data/sync/local_receipts.h"
#include "features/expenses/data/sync/sync_queue_item.h"
#include "features/expenses/domain/models/change_result.h"
#include "features/expenses/domain/models/recorded_invoice.h"
#include "records/expense.h"
#include "features/expenses/domain/models/refused_change.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <optional>

namespace kovalta {

class HttpApiClient;
class SyncService;

// Expenses as the screens see them. Reads fall back to the cache; a write the
// server cannot be reached for is kept in this computer as pending and queued
// in the outbox, so it is sent the next time the trip's expenses are loaded; a
// write the server refuses for good waits in the refused list.
class ExpensesRepository {
public:
    virtual ~ExpensesRepository() = default;
    // Sends the outbox first; pending expenses come before the server's, and
    // those whose deletion waits to be sent are left out.
    virtual QCoro::Task<QList<Expense>> getExpensesForTrip(QString tripId) = 0;
    // `local` says whether the expense's local receipt paths may be read and
    // uploaded (the signed-in user's own trip), now or later from the outbox.
    // Each write answers where the change ended up: on the server, kept for
    // later, or refused by the server (then kept for the user to retry or discard).
    virtual QCoro::Task<ChangeResult> createExpense(Expense expense, LocalReceipts local) = 0;
    // The expense as stored: sent, or the pending copy.
    virtual QCoro::Task<SavedExpense> updateExpense(Expense expense, LocalReceipts local) = 0;
    // The trip id files the deletion under its trip while it waits.
    virtual QCoro::Task<ChangeResult> deleteExpense(QString expenseId, QString tripId = {}) = 0;
    // The expense already recorded with this fiscal UUID, or none. Never raises.
    virtual QCoro::Task<std::optional<Expense>> getExpenseByUuid(QString uuid) = 0;
    // The same question for the many UUIDs of an import, asked of the server
    // once. Never raises.
    virtual QCoro::Task<RecordedInvoices> lookUpFiscalUuids(QStringList uuids);
    // A repository that sends every change at once never has refused ones.
    virtual QCoro::Task<RefusedChanges> getRefusedChanges() { co_return RefusedChanges{}; }
    // Puts the expense's refused changes back at the end of the outbox and
    // sends it now.
    virtual QCoro::Task<RetryOutcome> retryRefusedChange(QString /*expenseId*/) { co_return RetryOutcome::sent; }
    // Forgets them: a refused new expense is removed from this computer, and
    // after a refused edit or deletion the server's version shows again.
    virtual QCoro::Task<> discardRefusedChange(QString /*expenseId*/) { co_return; }
    // Asks the company server to check the trip's invoices with the SAT now;
    // their expenses show each answer as it comes. Answers how many invoices
    // it queued (those whose XML it holds); raises what the server answers.
    // A repository without the company server has nobody to ask.
    virtual QCoro::Task<int> requestSatCheck(QString /*tripId*/) { co_return 0; }
    // Around a run of many saves (an import): the trips' lists kept on this
    // computer are written once, when the run ends, instead of after every
    // save. Every run begun must be ended.
    virtual void beginSaveRun() {}
    virtual QCoro::Task<> endSaveRun() { co_return; }
};

class HttpExpensesRepository : public ExpensesRepository {
public:
    HttpExpensesRepository(HttpApiClient* apiClient, SyncService* syncService) : _api(apiClient), _sync(syncService) {}

    QCoro::Task<QList<Expense>> getExpensesForTrip(QString tripId) override;
    // Raise only when the expense can be neither sent nor kept in this computer.
    QCoro::Task<ChangeResult> createExpense(Expense expense, LocalReceipts local) override;
    QCoro::Task<SavedExpense> updateExpense(Expense expense, LocalReceipts local) override;
    QCoro::Task<ChangeResult> deleteExpense(QString expenseId, QString tripId = {}) override;
    QCoro::Task<std::optional<Expense>> getExpenseByUuid(QString uuid) override;
    QCoro::Task<RecordedInvoices> lookUpFiscalUuids(QStringList uuids) override;
    QCoro::Task<RefusedChanges> getRefusedChanges() override;
    QCoro::Task<RetryOutcome> retryRefusedChange(QString expenseId) override;
    QCoro::Task<> discardRefusedChange(QString expenseId) override;
    QCoro::Task<int> requestSatCheck(QString tripId) override;
    void beginSaveRun() override;
    QCoro::Task<> endSaveRun() override;

private:
    QCoro::Task<SavedExpense> _save(SyncAction action, Expense expense, LocalReceipts local);

    HttpApiClient* _api;
    SyncService* _sync;
};

}  // namespace kovalta
