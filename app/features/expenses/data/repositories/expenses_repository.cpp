/*
 * Implements the expense repository over the HTTP API, with an outbox and a local cache kept by
 * the sync service. A trip's list flushes the outbox first, then takes the server's list merged
 * with pending local edits, falling back to the cache only when the server cannot be reached. A
 * create or update is sent at once unless the outbox already holds changes of that expense; a
 * failure the server calls final is kept as refused, any other is queued, and the cache gets the
 * expense either way. Fiscal UUID look-ups try the cache first and ask the server only for the
 * rest, and refused changes can be listed, retried or discarded.
 */
#include "features/expenses/data/repositories/expenses_repository.h"

#include "core/common/debug_log.h"
#include "core/common/errors.h"
#include "core/common/json_fields.h"
#include "core/common/url_path.h"
#include "core/network/http_api_client.h"
#include "core/network/http_api_exception.h"
#include "core/network/request_outcome.h"
#include "features/expenses/data/sync/expense_uploader.h"
#include "features/expenses/data/sync/sync_service.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace kovalta {

namespace {

// The order in which the uploader prepares an expense's receipts.
const QList<ReceiptField> kReceiptOrder{ReceiptField::pdf, ReceiptField::xml, ReceiptField::photo};

// Raised when neither the outbox nor the refused store kept a change that was not sent.
const QString kNotKept = QStringLiteral("No se pudo guardar el gasto en este equipo para enviarlo más tarde.");

// Maps an outbox answer to the caller's result: a settled item gives the default result, and
// notKept is raised instead of returned.
ChangeResult resultOf(const Enqueued& enqueued) {
    switch (enqueued.place) {
    case Enqueued::Place::waiting: return {.outcome = ChangeOutcome::keptForLater};
    case Enqueued::Place::refused: return {.outcome = ChangeOutcome::refused, .serverMessage = enqueued.serverMessage};
    case Enqueued::Place::settled: break;
    case Enqueued::Place::notKept: throw StateError(kNotKept);
    }
    return {};
}

// The server's message when it refused the change for good; nothing for a failure worth retrying.
std::optional<QString> refusalIn(const std::exception& failure) {
    const auto* answered = dynamic_cast<const HttpApiException*>(&failure);
    if (answered && Outbox::isRefusal(answered->statusCode())) return answered->message();
    return std::nullopt;
}

QString expensesOfTrip(const QString& tripId) {
    return QStringLiteral("/api/v1/trips/%1/expenses").arg(urlPathSegment(tripId));
}

}  // namespace

QCoro::Task<QList<Expense>> HttpExpensesRepository::getExpensesForTrip(QString tripId) {
    try {
        // Flushed first so that changes sent now already show in the server's list below; a
        // failure only logs.
        co_await _sync->processQueue(_api);
    } catch (const std::exception& e) {
        // The outbox waits for the next load; the list is still the server's.
        debugLog(QStringLiteral("No se pudo enviar la cola pendiente: %1").arg(errorText(e)));
    }
    QJsonValue answer;
    bool unreachable = false;
    try {
        answer = co_await _api->get(expensesOfTrip(tripId));
    } catch (const std::exception& e) {
        // What the server answered, an error included, is shown as it is.
        if (!isUnreachable(e)) throw;
        debugLog(QStringLiteral("Gastos del viaje %1 desde la caché: %2").arg(tripId, errorText(e)));
        unreachable = true;
    }
    std::optional<QList<Expense>> result;
    if (unreachable) {
        // The cached list is used as it is, without the merge or a cache write.
        result = co_await _sync->getCachedExpenses(tripId);
    } else {
        if (!answer.isArray())
            throw FormatError(QStringLiteral("La respuesta del servidor no contiene la lista de gastos."));
        QList<Expense> fromServer;
        for (const QJsonValue& element : answer.toArray()) {
            if (!element.isObject())
                throw FormatError(QStringLiteral("Gasto con formato inesperado en la respuesta del servidor."));
            fromServer.append(Expense::fromJson(element.toObject()));
        }
        // Pending ones first, in their cached order; a pending edit stands for the server's copy.
        QList<Expense> merged;
        QSet<QString> pendingIds;
        // Example: cache holds A pending and B, server returns A', B', C; merged is A, B', C,
        // since A stands for A' and B's cached copy gives way to B'.
        for (const Expense& cached : co_await _sync->getCachedExpenses(tripId)) {
            if (!cached.isPendingSync()) continue;
            merged.append(cached);
            pendingIds.insert(cached.id());
        }
        for (const Expense& stored : fromServer)
            if (!pendingIds.contains(stored.id())) merged.append(stored);
        try {
            // A failed cache write only logs, because the merged list is still returned.
            co_await _sync->saveCachedExpenses(tripId, merged);
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("No se pudo guardar la caché de gastos: %1").arg(errorText(e)));
        }
        result = std::move(merged);
    }
    // The caches keep an expense until its deletion is sent, but for the user it is gone already.
    QSet<QString> deleting;
    // Queued deletions are taken from either source, matched by expense id.
    for (const SyncQueueItem& item : co_await _sync->getQueue())
        if (item.action == SyncAction::delete_) deleting.insert(item.key);
    result->removeIf([&](const Expense& e) { return deleting.contains(e.id()); });
    co_return *result;
}

QCoro::Task<ChangeResult> HttpExpensesRepository::createExpense(Expense expense, LocalReceipts local) {
    // The saved expense is dropped; a create returns only how the change ended.
    const SavedExpense saved = co_await _save(SyncAction::create, std::move(expense), local);
    co_return saved.result;
}

QCoro::Task<SavedExpense> HttpExpensesRepository::updateExpense(Expense expense, LocalReceipts local) {
    co_return co_await _save(SyncAction::update, std::move(expense), local);
}

QCoro::Task<SavedExpense> HttpExpensesRepository::_save(SyncAction action, Expense expense, LocalReceipts local) {
    // The uploader prepares the receipts, then creates or updates; sent is set only when every
    // step got through.
    ExpenseUploader uploader(_api, expense, local);
    bool sent = false;
    std::optional<QString> refusal;
    // Sent now, it would be overwritten by an older change of the outbox when that goes.
    if (!co_await _sync->holdsChangesOf(expense.id())) {
        try {
            co_await uploader.prepareReceipts(kReceiptOrder);
            if (action == SyncAction::create)
                co_await uploader.create(expense.viajeId());
            else
                co_await uploader.update(expense.id());
            sent = true;
        } catch (const std::exception& e) {
            refusal = refusalIn(e);
            debugLog(QStringLiteral("Gasto %1 pendiente de enviar: %2").arg(expense.id(), errorText(e)));
        }
    }
    ExpenseChanges pending;
    pending.isPendingSync = !sent;
    // The uploader's copy is kept, marked pending exactly when it was not sent.
    const Expense kept = uploader.expense().copyWith(pending);
    // What was not sent is kept; without it the expense would be lost, so that failure is raised.
    ChangeResult result;
    if (refusal) {
        // A refused change goes to the refused store, not the queue, so it is not retried by
        // itself.
        if (!co_await _sync->keepRefusedExpense(action, kept, local, *refusal)) throw StateError(kNotKept);
        result = {.outcome = ChangeOutcome::refused, .serverMessage = *refusal};
    } else if (!sent) {
        const Enqueued enqueued = co_await _sync->enqueueExpense(action, kept, local);
        result = resultOf(enqueued);
    }
    try {
        co_await _sync->updateExpenseInCache(kept);
    } catch (const std::exception& e) {
        // When not sent, the cache failure reaches the caller; when sent, the server already has
        // the expense, so it only logs.
        if (!sent) throw;
        debugLog(QStringLiteral("No se pudo guardar el gasto en la caché: %1").arg(errorText(e)));
    }
    co_return SavedExpense{.expense = kept, .result = result};
}

// Pairs with endSaveRun: caches are held across a run of saves and released once at the end.
void HttpExpensesRepository::beginSaveRun() { _sync->holdExpenseCaches(); }

QCoro::Task<> HttpExpensesRepository::endSaveRun() {
    try {
        co_await _sync->releaseExpenseCaches();
    } catch (const std::exception& e) {
        // The server and the outbox hold every expense; the next load fills the cache again.
        debugLog(QStringLiteral("No se pudieron guardar los gastos en la caché: %1").arg(errorText(e)));
    }
}

QCoro::Task<ChangeResult> HttpExpensesRepository::deleteExpense(QString expenseId, QString tripId) {
    // Behind older changes of the outbox, which it replaces or follows.
    if (!co_await _sync->holdsChangesOf(expenseId)) {
        bool gone = false;
        std::optional<QString> refusal;
        try {
            co_await _api->deleteResource(QStringLiteral("/api/v1/expenses/%1").arg(urlPathSegment(expenseId)));
            gone = true;
        } catch (const std::exception& e) {
            const auto* answered = dynamic_cast<const HttpApiException*>(&e);
            gone = answered && answered->statusCode() == 404;  // already gone: nothing left to do
            if (!gone) {
                refusal = refusalIn(e);
                debugLog(QStringLiteral("Borrado del gasto %1 pendiente: %2").arg(expenseId, errorText(e)));
            }
        }
        if (gone) co_return ChangeResult{};
        // Any other failure that is not a refusal falls through to the queue below.
        if (refusal) {
            if (!co_await _sync->keepRefusedDelete(expenseId, tripId, *refusal)) throw StateError(kNotKept);
            co_return ChangeResult{.outcome = ChangeOutcome::refused, .serverMessage = *refusal};
        }
    }
    const Enqueued enqueued = co_await _sync->enqueueDeleteExpense(expenseId, tripId);
    co_return resultOf(enqueued);
}

QCoro::Task<int> HttpExpensesRepository::requestSatCheck(QString tripId) {
    const QJsonValue answer =
        co_await _api->post(QStringLiteral("/api/v1/trips/%1/sat-check").arg(urlPathSegment(tripId)));
    // The count of entries the server put in its queue, read from "en_cola".
    co_return json::wholeCount(answer.toObject(), {QStringLiteral("en_cola")});
}

QCoro::Task<std::optional<Expense>> HttpExpensesRepository::getExpenseByUuid(QString uuid) {
    // Both sides are trimmed and uppercased, so " abc " matches "ABC"; a blank UUID returns
    // nothing without asking anyone.
    const QString wanted = uuid.trimmed().toUpper();
    if (wanted.isEmpty()) co_return std::nullopt;
    const auto recordedWith = [&](const Expense& e) {
        return e.uuidFactura() && e.uuidFactura()->trimmed().toUpper() == wanted;
    };
    try {
        // The cache is searched first, since pending expenses exist only there; a failure just
        // moves on to the server.
        for (const Expense& cached : co_await _sync->getAllCachedExpenses())
            if (recordedWith(cached)) co_return cached;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Búsqueda por UUID en la caché: %1").arg(errorText(e)));
    }
    try {
        QJsonObject query;
        query.insert(QStringLiteral("uuid_cfdi"), wanted);
        const QJsonValue answer = co_await _api->get(QStringLiteral("/api/v1/expenses"), query);
        for (const QJsonValue& element : answer.toArray()) {
            try {
                const Expense found = Expense::fromJson(element.toObject());
                // The server's filtered answer is checked again, so only a true match is returned.
                if (recordedWith(found)) co_return found;
            } catch (const std::exception&) {
                // An unreadable entry is no match.
            }
        }
    } catch (const std::exception& e) {
        // A server without the look-up answers none.
        debugLog(QStringLiteral("Búsqueda por UUID en el servidor: %1").arg(errorText(e)));
    }
    co_return std::nullopt;
}

// Fallback for other repositories: one look-up per UUID, in order; UUIDs equal after normalizing
// land on the same key.
QCoro::Task<RecordedInvoices> ExpensesRepository::lookUpFiscalUuids(QStringList uuids) {
    RecordedInvoices recorded;
    for (const QString& uuid : uuids)
        if (const auto found = co_await getExpenseByUuid(uuid))
            recorded.byUuid.insert(uuid.trimmed().toUpper(),
                                   RecordedInvoice{.expenseId = found->id(), .viajeId = found->viajeId()});
    co_return recorded;
}

QCoro::Task<RecordedInvoices> HttpExpensesRepository::lookUpFiscalUuids(QStringList uuids) {
    RecordedInvoices recorded;
    QSet<QString> wanted;
    for (const QString& uuid : uuids)
        if (const QString key = uuid.trimmed().toUpper(); !key.isEmpty()) wanted.insert(key);
    if (wanted.isEmpty()) co_return recorded;
    // Pending expenses are known only here; the server answers for the rest.
    try {
        for (const Expense& cached : co_await _sync->getAllCachedExpenses()) {
            const QString key = cached.uuidFactura().value_or(QString()).trimmed().toUpper();
            // The first cached expense with a key wins; later ones with the same UUID are ignored.
            if (wanted.contains(key) && !recorded.byUuid.contains(key))
                recorded.byUuid.insert(key, RecordedInvoice{.expenseId = cached.id(), .viajeId = cached.viajeId()});
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Búsqueda de UUID en la caché: %1").arg(errorText(e)));
    }
    QJsonArray asked;
    // Only UUIDs the cache did not answer go to the server, in a single request.
    for (const QString& key : wanted)
        if (!recorded.byUuid.contains(key)) asked.append(key);
    if (asked.isEmpty()) co_return recorded;
    try {
        const QJsonObject body{{QStringLiteral("uuids"), asked}};
        const QJsonValue answer = co_await _api->post(QStringLiteral("/api/v1/expenses/uuid-lookup"), body);
        // Trips are indexed by id so each match can carry its trip's name, code and user.
        QHash<QString, QJsonObject> trips;
        for (const QJsonValue& trip : answer[QStringLiteral("viajes")].toArray())
            trips.insert(trip[QStringLiteral("id")].toString(), trip.toObject());
        const auto textOf = [](const QJsonObject& object, const char* key) -> std::optional<QString> {
            const QString text = object.value(QLatin1String(key)).toString();
            // A missing or empty text becomes no value.
            return text.isEmpty() ? std::nullopt : std::optional(text);
        };
        for (const QJsonValue& result : answer[QStringLiteral("resultados")].toArray()) {
            const QString key = result[QStringLiteral("uuid")].toString().trimmed().toUpper();
            // Results for keys not asked, or already filled, are skipped.
            if (!wanted.contains(key) || recorded.byUuid.contains(key)) continue;
            for (const QJsonValue& element : result[QStringLiteral("gastos")].toArray()) {
                try {
                    const Expense found = Expense::fromJson(element.toObject());
                    const QJsonObject trip = trips.value(found.viajeId());
                    recorded.byUuid.insert(key, RecordedInvoice{.expenseId = found.id(),
                                                                .viajeId = found.viajeId(),
                                                                .viajeNombre = textOf(trip, "nombre"),
                                                                .viajeCodigo = textOf(trip, "codigo"),
                                                                .usuarioNombre = textOf(trip, "usuario_nombre")});
                    // The first readable expense of a UUID is taken; the rest are not read.
                    break;
                } catch (const std::exception&) {
                    // An unreadable entry is no match.
                }
            }
        }
    } catch (const std::exception& e) {
        // Cache matches stay in the result; only the flag tells the server's part is missing.
        recorded.serverAnswered = false;
        debugLog(QStringLiteral("Búsqueda de UUID en el servidor: %1").arg(errorText(e)));
    }
    co_return recorded;
}

QCoro::Task<RefusedChanges> HttpExpensesRepository::getRefusedChanges() {
    RefusedChanges refused;
    // The first refused item of an expense is the one the server answered.
    for (const SyncQueueItem& item : co_await _sync->getRefused())
        if (!refused.contains(item.key))
            refused.insert(item.key, {.message = item.lastError.value_or(QString()),
                                      .isNewExpense = item.action == SyncAction::create});
    co_return refused;
}

QCoro::Task<RetryOutcome> HttpExpensesRepository::retryRefusedChange(QString expenseId) {
    // The refused change is put back in the outbox, the queue is flushed, and the stores then tell
    // where it ended: refused again, still waiting, or sent.
    co_await _sync->retryRefused(expenseId);
    try {
        co_await _sync->processQueue(_api);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Reintento del gasto %1: %2").arg(expenseId, errorText(e)));
    }
    const auto concerns = [&](const SyncQueueItem& item) { return item.key == expenseId; };
    const QList<SyncQueueItem> refused = co_await _sync->getRefused();
    if (std::any_of(refused.cbegin(), refused.cend(), concerns)) co_return RetryOutcome::refusedAgain;
    const QList<SyncQueueItem> queued = co_await _sync->getQueue();
    co_return std::any_of(queued.cbegin(), queued.cend(), concerns) ? RetryOutcome::waiting : RetryOutcome::sent;
}

QCoro::Task<> HttpExpensesRepository::discardRefusedChange(QString expenseId) {
    co_await _sync->discardRefused(std::move(expenseId));
}

}  // namespace kovalta
