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
#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QCoroSignal>

namespace kovalta {

namespace {

QCoro::Task<QStringList> pickFiles(QWidget* parent) {
    auto* dialog = new QFileDialog(parent, QStringLiteral("Importar varios CFDI"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(QStringLiteral("CFDI, PDF, fotos y ZIP (*.xml *.pdf *.zip *.jpg *.jpeg *.png *.webp)"));
    QPointer guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QFileDialog::finished);
    QStringList picked;
    if (guard && result == QDialog::Accepted) picked = dialog->selectedFiles();
    if (guard) dialog->deleteLater();
    co_return picked;
}

// Files (or ZIPs) or one folder: a file dialog offers one or the other.
QCoro::Task<QStringList> pickImportSources(QWidget* parent) {
    auto* chooser = new AppDialog(QStringLiteral("Importar varios CFDI"), QStringLiteral("upload_file"),
                                  AppTheme::current().scheme().primary, 460, parent);
    chooser->setObjectName(QStringLiteral("cfdi_bulk_source_dialog"));
    chooser->setDismissible(true);
    chooser->addParagraph(
        QStringLiteral("Elige los XML con sus PDF (o un ZIP), o la carpeta que los contiene. También puedes soltarlos "
                       "sobre el viaje."));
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
    QPointer screen(parent);
    const int choice = co_await openAndWait(chooser);
    if (!screen) co_return QStringList();
    if (choice == files) co_return co_await pickFiles(parent);
    if (choice != folder) co_return QStringList();
    const auto dialogs = platform::Platform::current().fileDialogs;
    if (!dialogs) co_return QStringList();
    const auto picked = co_await dialogs->pickFolder(QStringLiteral("Carpeta con los CFDI"), QDir::homePath());
    co_return picked ? QStringList{*picked} : QStringList();
}

// Where the entries of the import's ZIPs are extracted: kept until their expenses are sent.
QString importFolder() {
    QString base = QDir::tempPath();
    try {
        if (auto folders = platform::Platform::current().standardFolders) base = folders->documentsFolder();
    } catch (const std::exception&) {
        // The temporary folder still serves this run.
    }
    return QStringLiteral("%1/kovalta_importaciones/%2").arg(base, newUuidV4());
}

}  // namespace

QCoro::Task<> importManyCfdi(TripExpenseFlowContext context, BulkImportPerson person, QStringList inputs) {
    if (inputs.isEmpty()) {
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
    const LocalReceipts local = context.opener->localReceipts();
    CfdiBulkImportServices services{
        .lookUp = [expenses](QStringList uuids) { return expenses->lookUpFiscalUuids(std::move(uuids)); },
        .save = [expenses, local](Expense expense) { return expenses->createExpense(std::move(expense), local); },
        .imported = context.reloadExpenses,
        .workDir = importFolder()};
    expenses->beginSaveRun();
    co_await CfdiBulkImportDialog::show(context.screen, std::move(inputs), std::move(checks), std::move(services));
    co_await expenses->endSaveRun();
}

}  // namespace kovalta
