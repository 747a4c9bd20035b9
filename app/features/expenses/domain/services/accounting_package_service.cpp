/*
 * Builds a trip's accounting package as a ZIP archive. The preview counts the receipts and lists
 * those that will be left out. exportZipPackage turns each present receipt into a task. A few
 * coroutine workers share one ExportRun: they read or download the receipts and add them to the
 * archive. Then the CSV report, the Excel workbook, the deductibility CSV, the omitted-receipts
 * log and the SAT CSV are added. Last, the archive is written on another thread, with its progress
 * posted back to the UI thread and reported through the PackageExportControl.
 */
#include "features/expenses/domain/services/accounting_package_service.h"
#include "features/expenses/domain/services/sat_verification_csv.h"

#include "core/common/async.h"
#include "core/common/dates.h"
#include "core/common/debug_log.h"
#include "core/common/errors.h"
#include "core/common/file_names.h"
#include "core/common/money.h"
#include "core/platform/platform.h"
#include "core/services/server_config_service.h"
#include "features/expenses/domain/services/deductibility_csv.h"
#include "features/expenses/domain/services/deductibility_service.h"
#include "features/expenses/domain/services/receipt_file_service.h"
#include "features/expenses/domain/services/receipt_trust.h"
#include "features/expenses/domain/services/zip_package_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <array>
#include <atomic>
#include <exception>
#include <vector>

namespace kovalta {

namespace {

// A receipt kind together with the expense's recorded path, which may be absent or blank.
struct ReceiptRef {
    QString kind;  // "PDF", "XML", "FOTO"
    const std::optional<QString>& path;
};

// PDF, XML, photo: always in this order.
std::array<ReceiptRef, 3> receiptsOf(const Expense& e) {
    return {ReceiptRef{QStringLiteral("PDF"), e.rutaArchivoPdf()},
            ReceiptRef{QStringLiteral("XML"), e.rutaArchivoXml()},
            ReceiptRef{QStringLiteral("FOTO"), e.rutaArchivoFoto()}};
}

// Absent or whitespace-only paths are treated as no receipt at all.
bool isPresent(const std::optional<QString>& path) { return path && !path->trimmed().isEmpty(); }

// Only the last path segment is read, so a dot in a folder name is ignored; "fotos/ticket.JPEG"
// gives "jpeg", and a name without a dot gives an empty string.
QString extensionOfPath(const QString& path) {
    const QString name = lastPathSegment(path);
    const auto dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// A failure's own words, for the omitted-receipts log.
QString describe(const std::exception& e) {
    // An AppError carries a message meant for people; anything else falls back to what().
    if (auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
    return QString::fromUtf8(e.what());
}

struct ReceiptTask {
    int position = 0;  // 1-based place of the expense in the list
    // Points into the expense list exportZipPackage holds, which outlives every worker.
    const Expense* expense = nullptr;
    QString kind;
    QString path;  // trimmed
};

// Everything the workers share; touched only between waits on the one UI thread.
struct ExportRun {
    const AccountingPackageService* service = nullptr;
    ZipPackageWriter* zip = nullptr;
    QString downloadParent;
    std::vector<ReceiptTask> tasks;
    // Index of the next task to claim; a worker takes and advances it before awaiting, so no task
    // is taken twice.
    std::size_t next = 0;
    // Expense id to archive entry name; the CSV report reads these maps to name each expense's PDF
    // and XML.
    QHash<QString, QString> pdfEntries;
    QHash<QString, QString> xmlEntries;
    // Receipts actually added to the archive; tasks that were omitted or cancelled are not
    // counted.
    int packed = 0;
    QList<OmittedReceiptInfo> omitted;
    // Every download of the run, so that a cancel stops them all.
    ReceiptFetchControl fetches;
    // Created only when the first cloud receipt needs a download target.
    std::unique_ptr<QTemporaryDir> downloads;
    int downloadCounter = 0;
    // Set when the archive refuses an entry; it is rethrown once every worker has ended, ahead of
    // any cancellation.
    std::exception_ptr fatal;
    QPointer<PackageExportControl> control;
    // Atomic because the writing thread also reads it during zip.commit.
    std::atomic<bool> cancelled{false};
    PackageProgress progress;

    // Workers stop claiming new tasks once the run failed or was cancelled.
    bool stopping() const { return fatal || cancelled; }

    // Emits only when the stage, done or receiptsDone changed, so repeated equal reports stay
    // silent.
    void report(PackageProgress next) {
        const bool changed =
            next.stage != progress.stage || next.done != progress.done || next.receiptsDone != progress.receiptsDone;
        progress = next;
        if (changed && control) Q_EMIT control->progressChanged(progress);
    }
    // Called for every task taken, whether packed, omitted or skipped by a cancel, so receiptsDone
    // always reaches receiptsTotal when every task has been taken.
    void receiptTaken() {
        PackageProgress next = progress;
        ++next.receiptsDone;
        ++next.done;
        report(next);
    }
    // Steps of the archive write: about one per entry; the last one is only
    // taken once the package is in place.
    int archiveSteps() const { return static_cast<int>(tasks.size()) + 2; }
    // Progress runs from receiptsTotal up to one step short of the end. With 3 tasks there are 5
    // steps: fraction 0.5 gives int(2.5) = 2, so done = 5; fraction 1.0 is capped at 4, giving 7
    // of a total of 8. std::max keeps done from ever moving back.
    void archiveWritten(double fraction) {
        // Queued reports that arrive after the finished report are ignored.
        if (progress.stage == PackageProgress::Stage::finished) return;
        PackageProgress next = progress;
        next.stage = PackageProgress::Stage::writingArchive;
        const int steps = archiveSteps();
        next.done =
            std::max(progress.done, next.receiptsTotal + std::min(steps - 1, static_cast<int>(fraction * steps)));
        report(next);
    }
    // Besides setting the flag, it stops downloads already under way.
    void cancel() {
        cancelled = true;
        fetches.cancel();
    }

    // Downloaded receipts wait on disk beside the package, not in memory.
    QString nextDownloadFile() {
        // The folder lives inside the destination folder and is removed, with every download, when
        // the run ends.
        if (!downloads) {
            downloads = std::make_unique<QTemporaryDir>(downloadParent + QStringLiteral("/.kovalta-descargas-XXXXXX"));
            if (!downloads->isValid())
                throw FileSystemError(QStringLiteral("No se pudo crear la carpeta temporal de descargas: %1")
                                          .arg(downloads->errorString()),
                                      downloadParent);
        }
        // The files are numbered 1, 2, 3 and so on, one per download, so no two share a name.
        return downloads->filePath(QString::number(++downloadCounter));
    }
};

// Gives names such as comprobantes/<date>_<provider>_2.pdf, or
// comprobantes/<date>_<provider>_2_FOTO.png for a photo. The 1-based position keeps two expenses
// with the same date and provider apart. The _FOTO suffix keeps a photo from colliding with a PDF
// of the same expense. A photo without an extension is named .jpg.
QString entryName(const ReceiptTask& task) {
    const Expense& e = *task.expense;
    QString extension;
    QString suffix;
    if (task.kind == u"FOTO") {
        extension = extensionOfPath(task.path);
        if (extension.isEmpty()) extension = QStringLiteral("jpg");
        suffix = QStringLiteral("_FOTO");
    } else {
        extension = task.kind.toLower();
    }
    return QStringLiteral("comprobantes/%1_%2_%3%4.%5")
        .arg(formatDate(e.fecha()), AccountingPackageService::sanitizeFileName(e.proveedor()))
        .arg(task.position)
        .arg(suffix, extension);
}

// A receipt that cannot be read or downloaded is logged as omitted and the run goes on. Only a
// refusal by the archive itself stops the whole run, through fatal.
QCoro::Task<> runReceiptTask(ExportRun* run, const ReceiptTask* task) {
    if (run->cancelled) co_return;
    QString source;
    try {
        QString target;
        // Cloud receipts need a file to download into; a local receipt is added from its own path.
        if (ReceiptFileService::isCloudPath(task->path)) target = run->nextDownloadFile();
        source = co_await run->service->readReceipt(task->path, target, &run->fetches);
    } catch (const std::exception& e) {
        run->omitted.append({task->expense->proveedor(), task->kind, task->path,
                             QStringLiteral("No se pudo leer o descargar el comprobante: %1").arg(describe(e))});
        co_return;
    }
    try {
        const QString name = entryName(*task);
        run->zip->addFile(name, source);
        if (task->kind == u"PDF") run->pdfEntries.insert(task->expense->id(), name);
        if (task->kind == u"XML") run->xmlEntries.insert(task->expense->id(), name);
        ++run->packed;
    } catch (...) {
        // The archive itself refused the entry: the package cannot be trusted.
        run->fatal = std::current_exception();
    }
}

// Several of these workers run over the same ExportRun. Each claims the next task before its first
// await, so the shared index needs no lock on the one UI thread. Each counts progress after every
// task, however that task ended.
QCoro::Task<> downloadWorker(ExportRun* run) {
    while (run->next < run->tasks.size() && !run->stopping()) {
        const ReceiptTask* task = &run->tasks[run->next++];
        co_await runReceiptTask(run, task);
        run->receiptTaken();
    }
}

}  // namespace

// Owns both its server configuration and the fetcher built on it.
AccountingPackageService::AccountingPackageService()
    : _ownConfig(std::make_unique<ServerConfigService>()), _ownFetcher(std::make_unique<ReceiptFetcher>(*_ownConfig)),
      _fetcher(_ownFetcher.get()) {}

// Downloads are limited to the given time and the fetcher's fixed size limit.
AccountingPackageService::AccountingPackageService(ServerConfigService& serverConfig, ExcelExportService excel,
                                                   std::chrono::milliseconds downloadLimit)
    : _ownFetcher(std::make_unique<ReceiptFetcher>(
          serverConfig, ReceiptFetcher::Limits{.time = downloadLimit, .bytes = ReceiptFetcher::kSizeLimit})),
      _fetcher(_ownFetcher.get()), _excel(std::move(excel)) {}

// Borrows the fetcher, which must outlive this service.
AccountingPackageService::AccountingPackageService(const ReceiptFetcher& fetcher, ExcelExportService excel)
    : _fetcher(&fetcher), _excel(std::move(excel)) {}

AccountingPackageService::~AccountingPackageService() = default;

// A name that is empty once reserved characters are replaced and it is trimmed becomes
// "comprobante".
QString AccountingPackageService::sanitizeFileName(const QString& text) {
    const QString cleaned = replaceReservedFileNameChars(text).trimmed();
    return cleaned.isEmpty() ? QStringLiteral("comprobante") : cleaned;
}

// reporte_<trip name>_<start>_al_<end>.csv, with the name first made fit for a file name.
QString AccountingPackageService::generateCsvFileName(const Trip& trip) {
    return QStringLiteral("reporte_%1_%2_al_%3.csv")
        .arg(underscoreWhitespaceRuns(sanitizeFileName(trip.nombre())), formatDate(trip.fechaInicio()),
             formatDate(trip.fechaFin()));
}

// An absent value gives an empty field. Text is trimmed, and it is quoted only when it holds a
// comma, a quote, CR or LF, with inner quotes doubled: Hotel "Sol", SA becomes "Hotel ""Sol"",
// SA".
QString AccountingPackageService::escapeCsvField(const std::optional<QString>& value) {
    if (!value) return {};
    QString text = value->trimmed();
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r')) return text;
    text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

// Text starting with =, +, - or @ is prefixed with an apostrophe so a spreadsheet shows it rather
// than evaluating it: "=SUM(A1)" becomes '=SUM(A1). Amounts and dates do not pass through here, so
// negative amounts stay numbers.
QString AccountingPackageService::csvTextCell(const std::optional<QString>& value) {
    if (!value) return {};
    const QString text = value->trimmed();
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && formulaStarts.contains(text.front())) return escapeCsvField(u'\'' + text);
    return escapeCsvField(text);
}

// With no signed-in user, local receipts are taken as readable. Otherwise mayReadLocalReceipts
// decides, and a local path of someone else's trip is listed as omitted. Cloud paths count as
// reachable without being fetched. Only PDFs and XMLs are counted, while a missing photo is still
// listed.
AccountingPackagePreview AccountingPackageService::generatePreview(const QList<Expense>& expenses, const Trip& trip,
                                                                   const std::optional<User>& signedIn) const {
    AccountingPackagePreview preview(TripBudgetSummary::calculate(expenses, trip));
    preview.csvFileName = generateCsvFileName(trip);
    preview.excelFileName = ExcelExportService::generateExcelFileName(trip);
    const bool localTrusted = !signedIn || mayReadLocalReceipts(trip, *signedIn);
    for (const Expense& e : expenses) {
        for (const auto& receipt : receiptsOf(e)) {
            if (!isPresent(receipt.path)) continue;
            if (!localTrusted && !ReceiptFileService::isCloudPath(receipt.path)) {
                preview.omittedFiles.append({e.proveedor(), receipt.kind, *receipt.path, kForeignLocalReceiptCause});
                continue;
            }
            const bool reachable =
                ReceiptFileService::isCloudPath(receipt.path) || QFileInfo(receipt.path->trimmed()).isFile();
            if (reachable) {
                if (receipt.kind == u"PDF") ++preview.pdfCount;
                if (receipt.kind == u"XML") ++preview.xmlCount;
                continue;
            }
            const QString cause =
                receipt.kind == u"FOTO"
                    ? QStringLiteral("La fotografía de evidencia no fue encontrada en el disco.")
                    : QStringLiteral("El archivo %1 no fue encontrado en el disco.").arg(receipt.kind);
            preview.omittedFiles.append({e.proveedor(), receipt.kind, *receipt.path, cause});
        }
    }
    return preview;
}

// A local receipt is opened only to prove it can be read; the path itself is returned. A cloud
// receipt is downloaded into downloadTarget, whose path is returned.
QCoro::Task<QString> AccountingPackageService::readReceipt(QString path, QString downloadTarget,
                                                           ReceiptFetchControl* control) const {
    if (!ReceiptFileService::isCloudPath(path)) {
        QFile local(path);
        if (!local.open(QIODevice::ReadOnly)) throw FileSystemError(local.errorString(), path);
        co_return path;
    }

    QFile out(downloadTarget);
    if (!out.open(QIODevice::WriteOnly)) throw FileSystemError(out.errorString(), downloadTarget);
    const ReceiptFetch fetched = co_await _fetcher->fetch(path, control, &out);
    out.close();
    // Checked in order: a refusal, no HTTP status at all, a status other than 200, or a 200 with
    // no bytes and no error.
    if (fetched.refusal) throw NetworkError(*fetched.refusal);
    if (!fetched.status) throw NetworkError(fetched.networkError.value_or(QString()));
    if (*fetched.status != 200 || (!fetched.networkError && fetched.size == 0))
        throw GenericException(QStringLiteral("No se pudo descargar el comprobante (HTTP %1).").arg(*fetched.status));
    // When writing to disk failed, the disk error is reported rather than the network error it
    // caused.
    if (fetched.networkError && !fetched.sinkFailed) throw NetworkError(*fetched.networkError);
    if (fetched.sinkFailed) throw FileSystemError(out.errorString(), downloadTarget);
    co_return downloadTarget;
}

// Writes a header block, one row per expense and a TOTAL row. The BOM lets spreadsheet programs
// read the text as UTF-8. Amounts are summed in cents. The receipt columns name the archive entry
// actually packed, or "Sin comprobante" when there is none.
QString AccountingPackageService::generateCsvReport(const QList<Expense>& expenses,
                                                    const QHash<QString, QString>& pdfEntries,
                                                    const QHash<QString, QString>& xmlEntries, const Trip& trip) const {
    const QString none = QStringLiteral("Sin comprobante");
    QStringList lines{
        QStringLiteral("\uFEFF# REPORTE DE GASTOS Y VIÁTICOS - KOVALTA"),
        QStringLiteral("# Viaje: ") + escapeCsvField(trip.nombre()),
        QStringLiteral("# Periodo: %1 al %2").arg(formatDate(trip.fechaInicio()), formatDate(trip.fechaFin())),
        QStringLiteral("# Presupuesto Asignado MXN: ") + formatPlainCents(toCents(trip.presupuestoAsignado())),
        QStringLiteral("# Fecha de generación: ") + formatDate(platform::now().date()),
        QString(),
        QStringLiteral(
            "ID_Gasto,Fecha,Proveedor,Categoria,Importe_MXN,UUID_Fiscal,Archivo_PDF,Archivo_XML,Descripcion"),
    };
    std::int64_t totalCents = 0;
    for (const Expense& e : expenses) {
        const std::int64_t cents = toCents(e.monto());
        totalCents += cents;
        lines << QStringList{csvTextCell(e.id()),
                             formatDate(e.fecha()),
                             csvTextCell(e.proveedor()),
                             csvTextCell(e.categoria()),
                             formatPlainCents(cents),
                             csvTextCell(e.uuidFactura().value_or(QString())),
                             csvTextCell(pdfEntries.value(e.id(), none)),
                             csvTextCell(xmlEntries.value(e.id(), none)),
                             csvTextCell(e.descripcion().value_or(QString()))}
                     .join(u',');
    }
    // The total goes in the fifth of nine fields, under Importe_MXN.
    lines << QString() << QStringLiteral("TOTAL REPORTE,,,,%1,,,,").arg(formatPlainCents(totalCents));
    return lines.join(u'\n') + u'\n';
}

// A plain-text list of each receipt left out of the package and why, one block per receipt
// separated by blank lines.
QString AccountingPackageService::omittedReceiptsLog(const Trip& trip, const QList<OmittedReceiptInfo>& omitted) const {
    QStringList lines{QStringLiteral("COMPROBANTES OMITIDOS DEL PAQUETE CONTABLE"),
                      QStringLiteral("Viaje: ") + trip.nombre(),
                      QStringLiteral("Fecha de reporte: ") + formatDate(platform::now().date()),
                      QString(),
                      QStringLiteral("Los siguientes archivos estaban vinculados en la base de datos pero no se"),
                      QStringLiteral("pudieron leer o descargar al momento de generar el paquete:"),
                      QString()};
    for (const auto& o : omitted)
        lines << QStringLiteral("• Tipo: ") + o.fileType << QStringLiteral("  Proveedor: ") + o.supplier
              << QStringLiteral("  Ruta registrada: ") + o.registeredPath << QStringLiteral("  Causa: ") + o.cause
              << QString();
    return lines.join(u'\n') + u'\n';
}

QCoro::Task<ExportPackageResult> AccountingPackageService::exportZipPackage(QList<Expense> expenses, QString zipPath,
                                                                            Trip trip, User user,
                                                                            ReportTraveller traveller,
                                                                            PackageExportControl* control,
                                                                            DeductibilityRuleTable rules) const {
    // With the user: a local path of someone else's trip is not even looked at.
    const AccountingPackagePreview preview = generatePreview(expenses, trip, user);
    const QString folder = QFileInfo(zipPath).absolutePath();
    // Both the folder check and the probe fail before any download starts, rather than after
    // minutes of work.
    if (!QDir().mkpath(folder)) throw FileSystemError(QStringLiteral("No se pudo crear la carpeta de destino"), folder);
    {
        // Known before any download, in words the user can act on.
        QTemporaryFile probe(folder + QStringLiteral("/.kovalta-XXXXXX"));
        if (!probe.open())
            throw FileSystemError(QStringLiteral("No se puede escribir en la carpeta de destino"), folder);
    }

    ZipPackageWriter zip(zipPath);
    ExportRun run;
    run.service = this;
    run.zip = &zip;
    run.downloadParent = folder;
    const bool localTrusted = mayReadLocalReceipts(trip, user);
    // The server's addresses are fetched once; each cloud path is checked against them below.
    const ReceiptAddresses server = co_await _fetcher->addresses();
    for (int i = 0; i < expenses.size(); ++i) {
        for (const auto& receipt : receiptsOf(expenses[i])) {
            if (!isPresent(receipt.path)) continue;
            const QString path = receipt.path->trimmed();
            const bool cloud = ReceiptFileService::isCloudPath(path);
            // A cloud path not on this server is never fetched. A local path is read only when the
            // trip's local receipts are trusted; otherwise it is logged with the matching cause.
            if (cloud && !server.isOnServer(path))
                run.omitted.append({expenses[i].proveedor(), receipt.kind, path, kOffServerCause});
            else if (cloud || localTrusted)
                run.tasks.push_back({i + 1, &expenses[i], receipt.kind, path});
            else
                run.omitted.append({expenses[i].proveedor(), receipt.kind, path, kForeignLocalReceiptCause});
        }
    }

    // Receives the cancel request and the write progress posted from the writing thread.
    QObject relay;
    run.control = control;
    if (control) {
        // A cancel requested before the export began is still honoured.
        if (control->isCancelled()) run.cancelled = true;
        QObject::connect(control, &PackageExportControl::cancelRequested, &relay, [&run] { run.cancel(); });
    }
    PackageProgress start;
    start.receiptsTotal = static_cast<int>(run.tasks.size());
    // Total progress covers one step per receipt plus the archive steps: 3 receipts give 3 + 5 =
    // 8.
    start.total = start.receiptsTotal + run.archiveSteps();
    run.progress = start;
    if (control) Q_EMIT control->progressChanged(start);

    std::vector<QCoro::Task<>> workers;
    // At most kMaxParallelReceipts workers run at once, and none when there are no receipts.
    const std::size_t workerCount = std::min<std::size_t>(run.tasks.size(), kMaxParallelReceipts);
    for (std::size_t w = 0; w < workerCount; ++w) workers.push_back(downloadWorker(&run));
    // Only after every worker has ended may the results be read.
    for (auto& worker : workers) co_await worker;
    if (run.fatal) std::rethrow_exception(run.fatal);
    if (run.cancelled) throw PackageExportCancelled();

    // Built from the entries really packed, so a receipt that failed shows "Sin comprobante".
    zip.addBytes(preview.csvFileName, generateCsvReport(expenses, run.pdfEntries, run.xmlEntries, trip).toUtf8());
    const TripDeductibility deductibility = DeductibilityService::calculate(trip, expenses, rules);
    QByteArray workbook = _excel.generateExcelBytes(expenses, trip, traveller, &deductibility);
    // An empty workbook counts as a failure, not as a package without a workbook.
    if (workbook.isEmpty()) throw GenericException(QStringLiteral("No se pudo generar el libro de Excel del reporte."));
    zip.addBytes(preview.excelFileName, std::move(workbook));
    zip.addBytes(DeductibilityCsv::kFileName, DeductibilityCsv::generate(expenses, deductibility).toUtf8());
    // The log is added only when something was omitted, and the SAT CSV only when it has content.
    if (!run.omitted.isEmpty()) zip.addBytes(kOmittedLogName, omittedReceiptsLog(trip, run.omitted).toUtf8());
    if (const QString sat = satVerificationCsv(expenses); !sat.isEmpty())
        zip.addBytes(kSatVerificationCsvName, sat.toUtf8());

    // Counted before the write: every receipt packed plus the generated reports.
    const int totalFiles = zip.entryCount();
    run.archiveWritten(0);
    // Runs on the writing thread and posts each fraction to relay, so archiveWritten runs on the
    // UI thread. Without a control, no progress is posted.
    std::function<void(double)> onWritten;
    if (control)
        onWritten = [&run, relay = &relay](double fraction) {
            QMetaObject::invokeMethod(
                relay, [&run, fraction] { run.archiveWritten(fraction); }, Qt::QueuedConnection);
        };
    // Compressing and writing every receipt takes a while: off the UI thread,
    // so the window stays responsive and a cancel is heard.
    bool committed = false;
    // The cancel flag goes with the write so the writer can stop mid-way.
    co_await runOffThread([&] { committed = zip.commit(onWritten, &run.cancelled); });
    if (!committed) {
        // A user's cancel is told apart from a write failure. A failure's detail goes only to the
        // debug log; the user gets a general message.
        if (zip.wasCancelled()) throw PackageExportCancelled();
        debugLog(QStringLiteral("Error al escribir el paquete ZIP: %1").arg(zip.lastError()));
        throw GenericException(QStringLiteral("No se pudo codificar el paquete comprimido ZIP."));
    }
    // Sets done to total, which also makes any late archiveWritten calls do nothing.
    PackageProgress finished = run.progress;
    finished.stage = PackageProgress::Stage::finished;
    finished.done = finished.total;
    run.report(finished);
    ExportPackageResult result;
    result.zipPath = zipPath;
    result.csvFileName = preview.csvFileName;
    result.excelFileName = preview.excelFileName;
    result.totalFiles = totalFiles;
    result.includedReceipts = run.packed;
    result.omittedCount = static_cast<int>(run.omitted.size());
    // The size is read from the written file on disk.
    result.zipSizeBytes = QFileInfo(zipPath).size();
    co_return result;
}

// The same deductibility calculation as in the package, written to a single workbook at the given
// path.
QCoro::Task<QString> AccountingPackageService::exportStandaloneExcel(QList<Expense> expenses, QString path, Trip trip,
                                                                     ReportTraveller traveller,
                                                                     DeductibilityRuleTable rules) const {
    const TripDeductibility deductibility = DeductibilityService::calculate(trip, expenses, rules);
    co_return _excel.exportExcelToFile(expenses, path, trip, traveller, &deductibility);
}

}  // namespace kovalta
