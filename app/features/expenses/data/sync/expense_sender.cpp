#include "features/expenses/data/sync/expense_sender.h"

#include "core/common/errors.h"
#include "core/common/money.h"
#include "core/common/url_path.h"
#include "core/network/http_api_client.h"
#include "features/expenses/data/sync/expense_uploader.h"

namespace kovalta {

namespace {

// The outbox has always sent the photo first.
const QList<ReceiptField> kQueueReceiptOrder{ReceiptField::photo, ReceiptField::pdf, ReceiptField::xml};

QString serverIdIn(const QJsonValue& answer) {
    const QJsonValue id = answer.toObject().value(QStringLiteral("id"));
    return id.isString() ? id.toString() : QString();
}

// A repeated create is answered with what the server stored the first time;
// when that differs from what was just sent, the newer values still have to go.
bool serverKeptOtherValues(const QJsonValue& answer, const QJsonObject& sentPayload) {
    try {
        const QJsonObject stored = ExpenseUploader::body(Expense::fromJson(answer.toObject()));
        const QJsonObject sent = ExpenseUploader::body(Expense::fromMap(sentPayload));
        for (auto it = sent.begin(); it != sent.end(); ++it) {
            const QJsonValue kept = stored.value(it.key());
            const bool same = it.key() == QStringLiteral("monto")
                                  ? toCents(kept.toDouble()) == toCents(it.value().toDouble())
                                  : kept == it.value();
            if (!same) return true;
        }
    } catch (const std::exception&) {
        // An answer that is not an expense tells nothing.
    }
    return false;
}

}  // namespace

void foldIntoCreate(const Outbox& outbox, platform::PreferencesStore& store, StoredQueue& queue,
                    const QString& expenseId, CacheRemovals& removals) {
    if (!queue.holdsKey(expenseId)) return;
    const QString interrupted = outbox.interruptedId(store);
    for (qsizetype i = 0; i < queue.size(); ++i) {
        if (queue.at(i).key != expenseId) continue;
        const SyncQueueItem create = queue.at(i);
        if (create.action != SyncAction::create || outbox.isBeingSent(create)) continue;
        for (qsizetype j = i + 1; j < queue.size();) {
            if (queue.at(j).key != expenseId) {
                ++j;
                continue;
            }
            const SyncQueueItem later = queue.at(j);
            if (later.action == SyncAction::delete_) {
                // Never tried, so certainly not on the server: nothing needs sending. A create
                // tried before may have been stored with its answer lost; the delete then
                // waits behind it and goes to the id the server answers.
                if (create.retryCount == 0 && create.id != interrupted) {
                    removals.append({create.group, create.key});
                    // The create goes first: a delete left alone is answered 404, which counts as done.
                    queue.removeAt(store, i);
                    queue.removeAt(store, j - 1);
                    --i;
                }
                break;
            }
            SyncQueueItem joined = queue.at(i);
            joined.body = later.body;
            joined.group = later.group;
            // A path either of them may not read stays unread.
            if (!later.readsLocalFiles) joined.readsLocalFiles = false;
            queue.replace(store, i, std::move(joined));
            queue.removeAt(store, j);
        }
    }
}

QCoro::Task<OutboxOutcome> ExpenseSender::send(OutboxItem item) {
    OutboxOutcome outcome;
    std::optional<ExpenseUploader> uploader;
    try {
        if (item.action == SyncAction::delete_) {
            try {
                co_await _client->deleteResource(QStringLiteral("/api/v1/expenses/%1").arg(urlPathSegment(item.key)));
            } catch (const HttpApiException& e) {
                if (e.statusCode() != 404) throw;  // already gone: the delete is done
            }
            _sent.removals.append({item.group, item.key});
        } else {
            uploader.emplace(_client, Expense::fromMap(item.body), localReceiptsOf(item));
            co_await uploader->prepareReceipts(kQueueReceiptOrder);
            if (item.action == SyncAction::create)
                outcome.answer = co_await uploader->create(item.group);
            else
                co_await uploader->update(item.key);
            const Expense sentCopy = uploader->expense().copyWith(ExpenseChanges{.isPendingSync = false});
            _sent.copies[sentCopy.viajeId()].append(sentCopy);
        }
        outcome.sent = true;
    } catch (const HttpApiException& e) {
        outcome.error = errorText(e);
        outcome.status = e.statusCode();
        outcome.serverMessage = e.message();
    } catch (const std::exception& e) {
        outcome.error = errorText(e);
    }
    if (uploader) outcome.preparedBody = uploader->expense().toMap();
    co_return outcome;
}

void ExpenseSender::afterFailure(platform::PreferencesStore& store, StoredQueue& queue, const QString& key) {
    // Operations queued while it was out can now join it.
    foldIntoCreate(_outbox, store, queue, key, _sent.removals);
}

bool ExpenseSender::keepsAfterSending(platform::PreferencesStore& store, StoredQueue& queue, qsizetype at,
                                      const OutboxItem& item, const OutboxOutcome& outcome) {
    if (item.action != SyncAction::create) return false;
    const QString serverId = serverIdIn(outcome.answer);
    const int others = queue.countOfKey(item.key) - (at >= 0 ? 1 : 0);
    if (!serverId.isEmpty() && serverId != item.key && others > 0) {
        for (qsizetype i = 0; i < queue.size(); ++i) {
            if (i == at || queue.at(i).key != item.key) continue;
            SyncQueueItem later = queue.at(i);
            later.key = serverId;
            if (later.action == SyncAction::delete_) later.body.insert(QStringLiteral("id"), serverId);
            queue.replace(store, i, std::move(later));
        }
    }
    if (at >= 0 && !serverId.isEmpty() && serverKeptOtherValues(outcome.answer, *outcome.preparedBody)) {
        SyncQueueItem rest = queue.at(at);
        rest.action = syncActionName(SyncAction::update);
        rest.key = serverId;
        rest.body = *outcome.preparedBody;
        queue.replace(store, at, std::move(rest));
        return true;
    }
    return false;
}

}  // namespace kovalta
