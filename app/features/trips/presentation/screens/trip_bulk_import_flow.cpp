/*
 * Imports many CFDI files into one trip. It takes the dropped inputs, or asks for files or a
 * folder, then fills the bulk import dialog's checks from the trip and the importing person, and
 * wires its services to the expenses repository. Each save goes through saveNoting, which counts
 * running saves and records in a shared ImportSaves whether any expense stayed on this computer.
 * The dialog runs between beginSaveRun and endSaveRun. Afterwards the folder of extracted ZIP
 * entries is deleted only when no save is still running and none was kept here.
 */
#include "features/trips/presentation/screens/trip_bulk_import_flow.h"

#include "core/common/uuid.h"
#include "core/platform/platform.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialogs.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "features/expenses/presentation/dialogs/cfdi_bulk_import_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>

namespace kovalta {

namespace {

// Files (or ZIPs) or one folder: a file dialog offers one or the other.
QCoro::Task<QStringList> pickImportSources(QWidget* parent) {
    auto* chooser = new AppDialog(QStringLiteral("Importar varios CFDI"), QStringLiteral("upload_file"),
                                  AppTheme::current().scheme().primary, 460, parent);
    chooser->setObjectName(QStringLiteral("cfdi_bulk_source_dialog"));
    chooser->setDismissible(true);
    chooser->addParagraph(
        QStringLiteral("Elige los XML con sus PDF (o un ZIP), o la carpeta que los contiene. También puedes soltarlos "
                       "sobre el viaje."));
    // Custom result codes above QDialog's Rejected (0) and Accepted (1), so a cancel or dismiss
    // never reads as a choice.
    enum Choice { files = 10, folder = 11 };
    auto* cancel = chooser->addButton(QStringLiteral("Cancelar"), QStringLiteral("text"));
    auto* pickFolder =
        chooser->addButton(QStringLiteral("Elegir carpeta"), QStringLiteral("outlined"),
                           QStringLiteral("cfdi_bulk_pick_folder_button"), QStringLiteral("folder_open"));
    auto* pickFileList =
        chooser->addButton(QStringLiteral("Elegir archivos o ZIP"), QStringLiteral("filled"),
                           QStringLiteral("cfdi_bulk_pick_files_button"), QStringLiteral("upload_file"));
    QObject::connect(cancel, &QPushButton::clicked, chooser, &QDialog::reject);
    QObject::connect(pickFolder, &QPushButton::clicked, chooser, [chooser] { chooser->done(folder); });
    QObject::connect(pickFileList, &QPushButton::clicked, chooser, [chooser] { chooser->done(files); });
    chooser->fitToWindow(460);
    // Guards the parent across the wait: a screen closed while the chooser was open ends the pick
    // with no files.
    QPointer screen(parent);
    const int choice = co_await openAndWait(chooser);
    if (!screen) co_return QStringList();
    const auto dialogs = platform::Platform::current().fileDialogs;
    // A platform without file dialogs, or any result other than the two choices (cancel, dismiss),
    // yields an empty list, which the caller treats as nothing to import.
    if (!dialogs || (choice != files && choice != folder)) co_return QStringList();
    if (choice == files) {
        const platform::FileFilter filter{
            QStringLiteral("CFDI, PDF, fotos y ZIP"),
            {QStringLiteral("xml"), QStringLiteral("pdf"), QStringLiteral("zip"), QStringLiteral("jpg"),
             QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")}};
        co_return co_await dialogs->pickFiles(QStringLiteral("Importar varios CFDI"), filter);
    }
    const auto picked = co_await dialogs->pickFolder(QStringLiteral("Carpeta con los CFDI"), QDir::homePath());
    // A folder pick gives at most one path, and the import reads what the folder holds.
    co_return picked ? QStringList{*picked} : QStringList();
}

// Where the entries of the import's ZIPs are extracted: kept until their expenses are sent.
QString importFolder() {
    // The temporary folder is the fallback whenever the platform offers no standard folders or
    // asking for them throws.
    QString base = QDir::tempPath();
    try {
        if (auto folders = platform::Platform::current().standardFolders) base = folders->documentsFolder();
    } catch (const std::exception&) {
        // The temporary folder still serves this run.
    }
    // Each import gets its own UUID subfolder under a shared parent, so two imports never extract
    // into the same place.
    return QStringLiteral("%1/kovalta_importaciones/%2").arg(base, newUuidV4());
}

// The import's saves: those still running, and whether one stayed on this computer with its receipts.
struct ImportSaves {
    // Raised before each repository save is awaited and lowered when it ends, so a non-zero value
    // at the end means saves are still in flight.
    int running = 0;
    // Set by any outcome other than stored (for example, a save left waiting to be sent); the
    // extracted receipts must then stay on disk.
    bool keptHere = false;
};

// Saves as a single expense is saved.
QCoro::Task<ChangeResult> saveNoting(ExpensesRepository* expenses, LocalReceipts local,
                                     std::shared_ptr<ImportSaves> saves, Expense expense) {
    // Counted before the await, so the final check sees a save that has started but not finished.
    ++saves->running;
    try {
        const ChangeResult result = co_await expenses->createExpense(std::move(expense), local);
        --saves->running;
        if (result.outcome != ChangeOutcome::stored) saves->keptHere = true;
        co_return result;
    } catch (...) {
        --saves->running;  // neither sent nor kept: it needs none of the files
        throw;
    }
}

// The files extracted for an import are needed only until its expenses reach the server.
void removeImportFolder(const QString& folder) {
    QDir(folder).removeRecursively();
    QDir().rmdir(QFileInfo(folder).path());  // only once no other import's folder is left in it
}

}  // namespace

QCoro::Task<> importManyCfdi(TripExpenseFlowContext context, BulkImportPerson person, QStringList inputs) {
    if (inputs.isEmpty()) {
        // No dropped inputs: the user picks them. An empty pick, or a screen closed meanwhile,
        // ends the import.
        inputs = co_await pickImportSources(context.screen);
        if (inputs.isEmpty() || !context.screen) co_return;
    }
    CfdiImportContext checks;
    checks.tripId = context.trip.id();
    checks.tripName = context.trip.nombre();
    checks.tripCode = context.trip.codigo();
    checks.tripStart = context.trip.fechaInicio().date();
    checks.tripEnd = context.trip.fechaFin().date();
    checks.userName = person.name;
    checks.companyRfc = person.companyRfc;
    ExpensesRepository* expenses = context.expenses;
    // The receipt settings are read once and copied into every save the dialog makes.
    const LocalReceipts local = context.opener->localReceipts();
    // Shared between each copy of the save callback, every saveNoting frame and the final check,
    // so all of them see the same counts.
    const auto saves = std::make_shared<ImportSaves>();
    const QString workDir = importFolder();
    CfdiBulkImportServices services{
        .lookUp = [expenses](QStringList uuids) { return expenses->lookUpFiscalUuids(std::move(uuids)); },
        .save = [expenses, local,
                 saves](Expense expense) { return saveNoting(expenses, local, saves, std::move(expense)); },
        .imported = context.reloadExpenses,
        .workDir = workDir};
    expenses->beginSaveRun();
    co_await CfdiBulkImportDialog::show(context.screen, std::move(inputs), std::move(checks), std::move(services));
    co_await expenses->endSaveRun();
    // Any running save or kept expense leaves the folder in place, because those expenses still
    // need its files.
    if (saves->running == 0 && !saves->keptHere) removeImportFolder(workDir);
}

}  // namespace kovalta
