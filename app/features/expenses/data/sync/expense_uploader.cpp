/*
 * Carries one expense to the server. prepareReceipts replaces each local receipt path with the
 * address the server answers for it, and create or update then send the body built from those
 * prepared fields. The held expense is replaced one field at a time, so a failure part way leaves
 * the earlier receipts already pointing at the server.
 */
#include "features/expenses/data/sync/expense_uploader.h"

#include "core/common/field_table.h"
#include "core/common/url_path.h"
#include "core/network/http_api_client.h"
#include "core/network/request_outcome.h"

#include <QFileInfo>

namespace kovalta {

bool ExpenseUploader::isServerReference(const QString& reference) {
    return reference.startsWith(QStringLiteral("http")) || reference.startsWith(QStringLiteral("/api/v1/files/"));
}

QCoro::Task<> ExpenseUploader::prepareReceipts(QList<ReceiptField> order) {
    for (ReceiptField field : order) {
        const ExpenseFields& f = _expense.fields();
        // Any field other than pdf or xml reads the photo reference.
        const std::optional<QString>& reference = field == ReceiptField::pdf   ? f.rutaArchivoPdf
                                                  : field == ReceiptField::xml ? f.rutaArchivoXml
                                                                               : f.rutaArchivoFoto;
        if (!reference || isServerReference(*reference)) continue;
        // Checked before the path is: a stat of a crafted network path already reaches out.
        if (_local == LocalReceipts::keepAsText || !QFileInfo(*reference).isFile()) continue;
        // Each upload is awaited before the next field is looked at, so files go one at a time in
        // the caller's order; a throw here ends the loop with the earlier fields already replaced.
        const QString address = co_await _client->uploadFile(*reference);
        ExpenseChanges changes;
        (field == ReceiptField::pdf   ? changes.rutaArchivoPdf
         : field == ReceiptField::xml ? changes.rutaArchivoXml
                                      : changes.rutaArchivoFoto) = address;
        _expense = _expense.copyWith(changes);
    }
}

QCoro::Task<QJsonValue> ExpenseUploader::create(QString tripId) {
    co_return co_await _client->post(QStringLiteral("/api/v1/trips/%1/expenses").arg(urlPathSegment(tripId)),
                                     body(_expense), idempotencyKey(_expense.id()));
}

QCoro::Task<QJsonValue> ExpenseUploader::update(QString expenseId) {
    co_return co_await _client->put(QStringLiteral("/api/v1/expenses/%1").arg(urlPathSegment(expenseId)),
                                    body(_expense));
}

QJsonObject ExpenseUploader::body(const Expense& e) { return Expense::fieldTable().body(e.fields()); }

}  // namespace kovalta
