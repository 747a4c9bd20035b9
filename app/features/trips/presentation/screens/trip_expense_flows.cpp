/*
 * Runs the expense flows a trip screen starts: adding, editing and importing one CFDI XML, plus
 * the error dialog and the texts that report a change. Each flow opens its dialog on the context's
 * screen, saves through the expenses repository with the opener's local receipts, reloads through
 * reloadExpenses, and only then reports the outcome with tellChangeResult. context.screen is
 * checked after every wait, and a flow stops without a word once the screen is gone. Exceptions
 * are kept as exception_ptr and shown as a snack bar after the try block, only while the screen
 * remains.
 */
#include "features/trips/presentation/screens/trip_expense_flows.h"

#include "core/common/errors.h"
#include "core/common/file_names.h"
#include "core/common/money.h"
#include "core/theme/status_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/snack_bar.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "features/expenses/domain/services/cfdi_parser_service.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "features/expenses/presentation/dialogs/cfdi_preview_dialog.h"

#include <QLabel>
#include <QPushButton>

namespace kovalta {

namespace {

// One day in seconds, the margin that initialExpenseDate adds on each side of the trip's dates.
constexpr qint64 kDaySeconds = 86400;

void showFailure(QWidget* screen, const QString& prefix, const QString& error) {
    SnackBar::show(screen, prefix + error);
}

// Whatever an exception is, as its text form.
QString textOf(std::exception_ptr error) {
    // Rethrows to tell the kinds apart: a std::exception goes through errorText, anything else
    // gets a fixed text.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Error desconocido");
    }
}

// The import's own file question, asked once more when the first answers nothing.
QCoro::Task<std::optional<platform::PickedFile>> pickInvoice(const ReceiptFileService* files) {
    const QStringList extensions(QStringLiteral("xml"));
    const QString label = QStringLiteral("Factura CFDI XML (*.xml)");
    // The entry picker is asked first; only when it yields nothing does the plain file picker
    // open, and its path is wrapped as a PickedFile named after the path's last segment.
    auto picked = co_await files->pickReceiptEntry(extensions, label);
    if (picked) co_return picked;
    const auto path = co_await files->pickReceiptFile(extensions, label);
    if (!path) co_return std::nullopt;
    co_return platform::PickedFile{*path, lastPathSegment(*path), {}};
}

}  // namespace

void tellChangeResult(QWidget* screen, const ChangeResult& result, const ChangeTexts& texts,
                      const SnackBarOptions& storedLook) {
    // storedLook applies only to a stored change; a refused one always shows for six seconds in
    // the error tone, with the server's message after the prefix.
    switch (result.outcome) {
    case ChangeOutcome::stored: SnackBar::show(screen, texts.stored, storedLook); return;
    case ChangeOutcome::keptForLater: SnackBar::show(screen, texts.kept); return;
    case ChangeOutcome::refused: {
        SnackBar::show(screen, texts.refusedPrefix + result.serverMessage,
                       {.durationMs = 6000, .tone = SnackTone::error, .icon = QStringLiteral("error_outline")});
        return;
    }
    }
}

QDate initialExpenseDate(const Trip& trip, const QDateTime& now) {
    // Midnight of today is compared with the trip's start and end moments.
    const QDateTime today(now.date(), QTime(0, 0));
    // Strict bounds widened by one day on each side. For a trip that starts at 09:00 on day D,
    // midnight of D is after D−1 at 09:00, so the form opens on today; midnight of D−1 is not, so
    // it opens on the trip's start date.
    const bool duringTrip =
        today > trip.fechaInicio().addSecs(-kDaySeconds) && today < trip.fechaFin().addSecs(kDaySeconds);
    return duringTrip ? today.date() : trip.fechaInicio().date();
}

QCoro::Task<> addExpense(TripExpenseFlowContext context) {
    const QDate initialDate = initialExpenseDate(context.trip, platform::now());
    std::exception_ptr failure;
    try {
        const auto expense = co_await ExpenseFormDialog::show(context.screen, *context.opener, context.upload,
                                                              context.trip.id(), std::nullopt, initialDate);
        if (!expense || !context.screen) co_return;
        // Saved with the receipts the opener holds locally, so the files picked in the form go
        // with the expense.
        const ChangeResult result = co_await context.expenses->createExpense(*expense, context.opener->localReceipts());
        if (!context.screen) co_return;
        // The list is reloaded before the outcome is told, so the message comes after the new row
        // is in sight.
        co_await context.reloadExpenses();
        if (!context.screen) co_return;
        tellChangeResult(
            context.screen, result,
            {.stored = QStringLiteral("Gasto de \"%1\" registrado correctamente.").arg(expense->proveedor()),
             .kept = kKeptExpenseText,
             .refusedPrefix = QStringLiteral("Error al guardar el gasto: ")});
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && context.screen)
        showFailure(context.screen, QStringLiteral("Error al guardar el gasto: "), textOf(failure));
}

QCoro::Task<> editExpense(TripExpenseFlowContext context, Expense expense) {
    std::exception_ptr failure;
    try {
        // Built before the wait: g++ 12 mishandles temporaries made inside a co_await expression.
        std::optional<Expense> toEdit = std::move(expense);
        std::optional<QDate> noInitialDate;
        const auto edited = co_await ExpenseFormDialog::show(context.screen, *context.opener, context.upload,
                                                             context.trip.id(), toEdit, noInitialDate);
        if (!edited || !context.screen) co_return;
        // The success text names the provider of the expense as saved, which can differ from the
        // one passed in.
        const SavedExpense saved = co_await context.expenses->updateExpense(*edited, context.opener->localReceipts());
        if (!context.screen) co_return;
        co_await context.reloadExpenses();
        if (!context.screen) co_return;
        tellChangeResult(
            context.screen, saved.result,
            {.stored = QStringLiteral("Gasto de \"%1\" actualizado correctamente.").arg(saved.expense.proveedor()),
             .kept = kKeptExpenseText,
             .refusedPrefix = QStringLiteral("Error al actualizar el gasto: ")});
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && context.screen)
        showFailure(context.screen, QStringLiteral("Error al actualizar el gasto: "), textOf(failure));
}

QCoro::Task<> importCfdiXml(TripExpenseFlowContext context) {
    const auto picked = co_await pickInvoice(&context.opener->files());
    if (!picked || !context.screen) co_return;

    std::optional<CfdiInvoiceData> invoice;
    QString errorTitle, errorMessage;
    try {
        // A parser exception and any other exception get different dialog titles; either way no
        // expense is created.
        auto parsed = co_await CfdiParserService::instance().parsePickedFile(*picked);
        invoice.emplace(std::move(parsed));
    } catch (const CfdiParserException& e) {
        errorTitle = QStringLiteral("Error al procesar CFDI XML");
        errorMessage = e.toString();
    } catch (const std::exception& e) {
        errorTitle = QStringLiteral("Error al leer el archivo XML");
        errorMessage = errorText(e);
    }
    if (!context.screen) co_return;
    if (!invoice) {
        // A file that cannot be read shows a dialog and not a snack bar, and the flow ends there.
        co_await showErrorDialog(context.screen, errorTitle, errorMessage);
        co_return;
    }

    std::exception_ptr failure;
    try {
        std::optional<Expense> duplicate;
        // Looked up only when the invoice has a non-empty UUID; otherwise the preview gets no
        // duplicate.
        if (invoice->uuid() && !invoice->uuid()->isEmpty())
            duplicate = co_await context.expenses->getExpenseByUuid(*invoice->uuid());
        if (!context.screen) co_return;
        // The preview gets the expense already stored under the same UUID, if any, and returns the
        // expense to create, or nothing when cancelled.
        const auto expense =
            co_await CfdiPreviewDialog::show(context.screen, duplicate, *context.opener, *invoice, context.trip.id());
        if (!expense || !context.screen) co_return;
        const ChangeResult result = co_await context.expenses->createExpense(*expense, context.opener->localReceipts());
        if (!context.screen) co_return;
        co_await context.reloadExpenses();
        if (!context.screen) co_return;
        tellChangeResult(context.screen, result,
                         {.stored = QStringLiteral("Factura de \"%1\" importada exitosamente (%2 MXN).")
                                        .arg(expense->proveedor(), formatMoney(expense->monto())),
                          .kept = kKeptExpenseText,
                          .refusedPrefix = QStringLiteral("Error al importar CFDI: ")},
                         {.tone = SnackTone::success});
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && context.screen)
        showFailure(context.screen, QStringLiteral("Error al importar CFDI: "), textOf(failure));
}

QCoro::Task<> showErrorDialog(QWidget* parent, QString title, QString message) {
    auto* dialog = new AppDialog(title, QStringLiteral("error"), AppTheme::current().scheme().error, 440, parent);
    dialog->setObjectName(QStringLiteral("error_dialog"));
    // Can be dismissed without the button; the "Entendido" button accepts the dialog.
    dialog->setDismissible(true);
    dialog->addParagraph(message)->setObjectName(QStringLiteral("error_dialog_message"));
    auto* understood = dialog->addButton(QStringLiteral("Entendido"), QStringLiteral("filled"),
                                         QStringLiteral("error_dialog_ok_button"));
    QObject::connect(understood, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->fitToWindow(440);
    // The returned task ends only when the dialog has been closed, so a caller that awaits it
    // waits for the user.
    co_await openAndWait(dialog);
}

}  // namespace kovalta
