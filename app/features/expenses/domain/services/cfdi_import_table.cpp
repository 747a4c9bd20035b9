/*
 * Turns a scanned import into the review table. Each read XML becomes a row whose status comes
 * from an ordered chain of checks. PDFs and then photos are paired to the importable rows, and the
 * PDFs left over are listed apart. A row's status decides its group, and the group decides whether
 * the row is importable, whether it starts ticked and how it is counted in the one-line summary.
 * One set of normalized UUIDs is shared across all rows, so only later repeats count as duplicates
 * within the import. expenseForImportRow finally builds a new expense from a row.
 */
#include "features/expenses/domain/services/cfdi_import_table.h"

#include "core/common/uuid.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <array>
#include <cmath>
#include <iterator>

namespace kovalta {

namespace {

// Fixed wording for the statuses that need no details. The three detailed ones get an empty string
// here, which judge never shows because it always passes its own text for them.
QString text(CfdiImportStatus status) {
    switch (status) {
    case CfdiImportStatus::ready: return QStringLiteral("Listo");
    case CfdiImportStatus::outsideTripDates: return QStringLiteral("Fuera de las fechas del viaje");
    case CfdiImportStatus::duplicateInImport: return QStringLiteral("Duplicado en esta importación");
    case CfdiImportStatus::notCfdi: return QStringLiteral("No es un CFDI");
    case CfdiImportStatus::paymentCfdi: return QStringLiteral("CFDI de pago: no es un gasto");
    case CfdiImportStatus::creditNote: return QStringLiteral("Nota de crédito (egreso): no se importa");
    case CfdiImportStatus::unstamped: return QStringLiteral("CFDI sin timbre fiscal");
    case CfdiImportStatus::duplicateRecorded:
    case CfdiImportStatus::rfcMismatch:
    case CfdiImportStatus::readError: break;  // worded with their details
    }
    return {};
}

// After this, an absent RFC becomes empty, and " abc " and "ABC" compare equal.
QString normalizedRfc(const std::optional<QString>& rfc) { return rfc.value_or(QString()).trimmed().toUpper(); }

QString duplicateText(const RecordedInvoice& recorded, const CfdiImportContext& context) {
    // This computer's copy names no trip: it is one of the signed-in user's own.
    const bool here = recorded.viajeId == context.tripId;
    // A record that names its trip uses that name and code. One without a name but on the current
    // trip borrows the context's name and code. Any other record names no trip, only the person.
    const std::optional<QString> trip = recorded.viajeNombre ? recorded.viajeNombre
                                        : here               ? std::optional(context.tripName)
                                                             : std::nullopt;
    const std::optional<QString> code = recorded.viajeNombre ? recorded.viajeCodigo
                                        : here               ? context.tripCode
                                                             : std::nullopt;
    const QString who = recorded.usuarioNombre.value_or(context.userName);
    if (!trip) return QStringLiteral("Duplicado: ya registrado por %1").arg(who);
    // For example, "Viaje Norte" with code "VN1" gives "ya registrado en Viaje Norte (VN1) por …".
    // An absent or empty code drops the parentheses.
    const QString where = code && !code->isEmpty() ? QStringLiteral("%1 (%2)").arg(*trip, *code) : *trip;
    return QStringLiteral("Duplicado: ya registrado en %1 por %2").arg(where, who);
}

// The checks of one read XML, in order; the first that applies decides.
void judge(CfdiImportRow& row, const ReadInvoice& read, const CfdiImportContext& context, QSet<QString>& uuidsSeen) {
    // An empty detail falls back to the fixed text of the status.
    const auto set = [&](CfdiImportStatus status, QString detail = {}) {
        row.status = status;
        row.statusText = detail.isEmpty() ? text(status) : std::move(detail);
    };
    // Order matters: a read error hides every later check, and non-CFDIs, payment (P) and
    // credit-note (E) vouchers are turned away before the total or UUID is looked at.
    if (read.error) return set(CfdiImportStatus::readError, QStringLiteral("Error al leer: %1").arg(*read.error));
    if (read.notCfdi || !read.invoice) return set(CfdiImportStatus::notCfdi);
    const CfdiInvoiceData& invoice = *read.invoice;
    const QString type = invoice.tipoDeComprobante().value_or(QString()).trimmed().toUpper();
    if (type == u"P") return set(CfdiImportStatus::paymentCfdi);
    if (type == u"E") return set(CfdiImportStatus::creditNote);
    // Written as !(x > 0) so that a NaN total is refused along with missing, zero and negative
    // ones.
    if (!invoice.total() || !(*invoice.total() > 0))
        return set(CfdiImportStatus::readError,
                   QStringLiteral("Error al leer: el comprobante no indica un total mayor a cero"));
    if (!invoice.uuid() || invoice.uuid()->isEmpty()) return set(CfdiImportStatus::unstamped);
    // Trimming and upper-casing make " abc-1" and "ABC-1" collide. Only rows that reach this step
    // add to the set, so a payment CFDI does not mark a later invoice with the same UUID as a
    // duplicate.
    const QString uuid = invoice.uuid()->trimmed().toUpper();
    const bool repeated = uuidsSeen.contains(uuid);
    // The UUID is inserted before the check, so the first occurrence goes on to the later checks
    // and only later ones become duplicateInImport.
    uuidsSeen.insert(uuid);
    if (repeated) return set(CfdiImportStatus::duplicateInImport);
    if (const auto found = context.recorded.byUuid.constFind(uuid); found != context.recorded.byUuid.cend())
        return set(CfdiImportStatus::duplicateRecorded, duplicateText(*found, context));
    const QString companyRfc = normalizedRfc(context.companyRfc);
    const QString receiver = normalizedRfc(invoice.rfcReceptor());
    // The receiver is checked only when both RFCs are non-blank. The message shows both values as
    // written, not normalized.
    if (!companyRfc.isEmpty() && !receiver.isEmpty() && receiver != companyRfc)
        return set(CfdiImportStatus::rfcMismatch, QStringLiteral("RFC receptor %1 distinto al de la empresa (%2)")
                                                      .arg(*invoice.rfcReceptor(), *context.companyRfc));
    const QDate day = invoice.fecha() ? invoice.fecha()->date() : QDate();
    // The trip bounds are inclusive days. A missing invoice date, or a missing trip start or end,
    // skips the check, so such a row is ready.
    if (day.isValid() && context.tripStart.isValid() && context.tripEnd.isValid() &&
        (day < context.tripStart || day > context.tripEnd))
        return set(CfdiImportStatus::outsideTripDates);
    set(CfdiImportStatus::ready);
}

// A file's name without its extension, in lower case, without a trailing
// copy number ("factura_1", "factura (2)"), so a download's copies still match.
QString pairingName(const QString& name) {
    // Strips one trailing "_digits" or " (digits)". "factura_1" and "factura (2)" both become
    // "factura", and so does "factura_2024".
    static const QRegularExpression copyNumber(QStringLiteral("(_\\d+| \\(\\d+\\))$"));
    // Keeps what follows the last " › ", so "a.zip › carpeta/Factura_1.xml" reduces to "factura_1"
    // before the copy number is removed. completeBaseName drops only the last extension.
    QString base = QFileInfo(name.section(QStringLiteral(" › "), -1)).completeBaseName().toLower();
    base.remove(copyNumber);
    return base;
}

// The first file not yet taken that `matches` accepts; it is taken.
template <typename File, typename Match>
const File* take(const QList<File>& files, QList<bool>& taken, Match matches) {
    // The scan runs in list order, so when several files match, the earliest wins. taken must have
    // the same size as files, and it keeps a file from going to two rows.
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (taken[i] || !matches(files[i])) continue;
        taken[i] = true;
        return &files[i];
    }
    return nullptr;
}

}  // namespace

bool CfdiImportRow::isImportable() const {
    // Everything outside notImported and error is importable, including duplicates, RFC mismatches
    // and unstamped rows, even though only ready and outsideDates rows start ticked.
    switch (statusGroup(status)) {
    case CfdiImportStatusGroup::notImported:
    case CfdiImportStatusGroup::error: return false;
    default: return true;
    }
}

CfdiImportStatusGroup statusGroup(CfdiImportStatus status) {
    switch (status) {
    case CfdiImportStatus::ready: return CfdiImportStatusGroup::ready;
    case CfdiImportStatus::outsideTripDates: return CfdiImportStatusGroup::outsideDates;
    case CfdiImportStatus::duplicateInImport:
    case CfdiImportStatus::duplicateRecorded: return CfdiImportStatusGroup::duplicate;
    case CfdiImportStatus::rfcMismatch: return CfdiImportStatusGroup::rfcMismatch;
    case CfdiImportStatus::unstamped: return CfdiImportStatusGroup::unstamped;
    case CfdiImportStatus::notCfdi:
    case CfdiImportStatus::paymentCfdi:
    case CfdiImportStatus::creditNote: return CfdiImportStatusGroup::notImported;
    case CfdiImportStatus::readError: return CfdiImportStatusGroup::error;
    }
    // Reached only for a value outside the enumerators.
    return CfdiImportStatusGroup::error;
}

QString statusGroupLabel(CfdiImportStatusGroup group) {
    switch (group) {
    case CfdiImportStatusGroup::ready: return QStringLiteral("Listos");
    case CfdiImportStatusGroup::outsideDates: return QStringLiteral("Fuera de fechas");
    case CfdiImportStatusGroup::duplicate: return QStringLiteral("Duplicados");
    case CfdiImportStatusGroup::rfcMismatch: return QStringLiteral("RFC distinto");
    case CfdiImportStatusGroup::unstamped: return QStringLiteral("Sin timbre");
    case CfdiImportStatusGroup::notImported: return QStringLiteral("No se importan");
    case CfdiImportStatusGroup::error: return QStringLiteral("Errores");
    }
    return {};
}

QStringList fiscalUuidsOf(const CfdiImportScan& scan) {
    // Collects the UUIDs as written, without trimming or upper-casing. Missing and empty ones are
    // skipped, and only exact repeats are removed.
    QStringList uuids;
    for (const ReadInvoice& read : scan.invoices)
        if (read.invoice && read.invoice->uuid() && !read.invoice->uuid()->isEmpty()) uuids << *read.invoice->uuid();
    uuids.removeDuplicates();
    return uuids;
}

CfdiImportTable buildCfdiImportTable(const CfdiImportScan& scan, const CfdiImportContext& context) {
    CfdiImportTable table;
    QSet<QString> uuidsSeen;
    // Rows keep the scan's order of invoices.
    for (const ReadInvoice& read : scan.invoices) {
        CfdiImportRow row{.xml = read.file, .invoice = read.invoice};
        judge(row, read, context, uuidsSeen);
        // A category is proposed for every parsed invoice, importable or not.
        if (row.invoice) {
            row.categoria = row.invoice->proposedCategory();
            row.subcategoria = row.invoice->proposedSubcategory(row.categoria);
        }
        const CfdiImportStatusGroup group = statusGroup(row.status);
        // Only ready and outside-dates rows start ticked. Duplicates, RFC mismatches and unstamped
        // rows are importable but wait for the user to tick them.
        row.checked = group == CfdiImportStatusGroup::ready || group == CfdiImportStatusGroup::outsideDates;
        table.rows << std::move(row);
    }

    // Only rows that may be imported take a PDF: the others would hide it from "PDF sin CFDI".
    QList<bool> pdfTaken(scan.pdfs.size(), false);
    // First pass, by content: a PDF whose text lists the row's normalized UUID. The match is
    // exact, so the PDF's UUID must already be in that form.
    for (CfdiImportRow& row : table.rows) {
        if (!row.isImportable() || !row.invoice || !row.invoice->uuid()) continue;
        const QString uuid = row.invoice->uuid()->trimmed().toUpper();
        if (const ReadPdf* pdf = take(scan.pdfs, pdfTaken, [&](const ReadPdf& p) { return p.uuids.contains(uuid); }))
            row.pdf = pdf->file;
    }
    // The name pass runs only after every row has had its UUID pass. This keeps a PDF that prints
    // one row's UUID from being claimed earlier by another row's matching name.
    for (CfdiImportRow& row : table.rows) {
        if (!row.isImportable() || row.pdf) continue;
        const QString name = pairingName(row.xml.name);
        if (const ReadPdf* pdf =
                take(scan.pdfs, pdfTaken, [&](const ReadPdf& p) { return pairingName(p.file.name) == name; }))
            row.pdf = pdf->file;
    }
    // Photos pair only by name, each at most once, with earlier rows choosing first.
    QList<bool> photoTaken(scan.photos.size(), false);
    for (CfdiImportRow& row : table.rows) {
        if (!row.isImportable()) continue;
        const QString name = pairingName(row.xml.name);
        if (const ImportFile* photo =
                take(scan.photos, photoTaken, [&](const ImportFile& p) { return pairingName(p.name) == name; }))
            row.photo = *photo;
    }
    // The PDFs no row took, in scan order.
    for (qsizetype i = 0; i < scan.pdfs.size(); ++i)
        if (!pdfTaken[i]) table.unpairedPdfs << scan.pdfs[i].file;
    return table;
}

QString cfdiImportSummary(const QList<CfdiImportRow>& rows) {
    // Counts are indexed by the group's enum value. Parts then follow the order of
    // kCfdiImportStatusGroups, e.g. "3 listos • 1 fuera de fechas • 1 error".
    std::array<int, std::size(kCfdiImportStatusGroups)> counts{};
    for (const CfdiImportRow& row : rows) ++counts[std::size_t(statusGroup(row.status))];
    const auto counted = [](int n, const QString& one, const QString& many) {
        return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
    };
    QStringList parts;
    for (const CfdiImportStatusGroup group : kCfdiImportStatusGroups) {
        const int n = counts[std::size_t(group)];
        if (n == 0) continue;
        // Some kinds use only a plural wording ("1 fuera de fechas"). The others take their
        // singular form when the count is 1.
        switch (group) {
        case CfdiImportStatusGroup::ready:
            parts << counted(n, QStringLiteral("listo"), QStringLiteral("listos"));
            break;
        case CfdiImportStatusGroup::outsideDates: parts << QStringLiteral("%1 fuera de fechas").arg(n); break;
        case CfdiImportStatusGroup::duplicate:
            parts << counted(n, QStringLiteral("duplicado"), QStringLiteral("duplicados"));
            break;
        case CfdiImportStatusGroup::rfcMismatch: parts << QStringLiteral("%1 con RFC distinto").arg(n); break;
        case CfdiImportStatusGroup::unstamped: parts << QStringLiteral("%1 sin timbre").arg(n); break;
        case CfdiImportStatusGroup::notImported:
            parts << counted(n, QStringLiteral("no se importa"), QStringLiteral("no se importan"));
            break;
        case CfdiImportStatusGroup::error:
            parts << counted(n, QStringLiteral("error"), QStringLiteral("errores"));
            break;
        }
    }
    return parts.join(QStringLiteral(" • "));
}

Expense expenseForImportRow(const CfdiImportRow& row, const QString& tripId, const QDateTime& now) {
    // The row must hold an invoice, because it is dereferenced without a check.
    const CfdiInvoiceData& invoice = *row.invoice;
    ExpenseFields f;
    // Each call makes a new random id, so calling twice for one row yields two distinct expenses.
    f.id = newUuidV4();
    f.viajeId = tripId;
    // Rounds to cents: 123.456 becomes 12345.6, then 12346, then 123.46. A missing total gives 0.
    f.monto = std::round(invoice.total().value_or(0) * 100) / 100;  // the cents the single import would type
    // Midnight of the invoice's day, or of today when the invoice's day is missing or in the
    // future.
    f.fecha = QDateTime(invoice.proposedDay(now.date()), QTime(0, 0));
    f.proveedor = invoice.proveedorDisplay();
    f.categoria = row.categoria;
    f.subcategoria = row.subcategoria;
    const QString description = invoice.descripcion().value_or(QString()).trimmed();
    f.descripcion = description.isEmpty() ? std::nullopt : std::optional(description);
    f.rutaArchivoXml = row.xml.path;
    if (row.pdf) f.rutaArchivoPdf = row.pdf->path;
    if (row.photo) f.rutaArchivoFoto = row.photo->path;
    // Keeps the UUID as written, not the normalized form used for the checks.
    f.uuidFactura = invoice.uuid();
    f.createdAt = f.updatedAt = now;
    return Expense::create(std::move(f));
}

}  // namespace kovalta
