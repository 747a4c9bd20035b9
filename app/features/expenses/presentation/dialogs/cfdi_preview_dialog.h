#pragma once

#include "core/widgets/app_dialog.h"
#include "records/expense.h"
#include "features/expenses/domain/services/cfdi_invoice_data.h"
#include "features/expenses/presentation/widgets/expense_entry.h"

#include <QDate>
#include <QCoroTask>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kovalta {

class DateField;
class ExpenseCategorySelector;
class ReceiptOpener;

// What an imported CFDI invoice offers as a new expense, for the user to
// correct and confirm. Links the XML itself and a PDF of the same name beside
// it; warns about an expense already registered with the same fiscal UUID and
// then saves only once the user confirms. Uploads and saves nothing itself.
class CfdiPreviewDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 580;

    // The new expense, or nothing when cancelled.
    static QCoro::Task<std::optional<Expense>> show(QWidget* parent, std::optional<Expense> existingExpense,
                                                    const ReceiptOpener& opener, CfdiInvoiceData invoice,
                                                    QString tripId);

    CfdiPreviewDialog(QWidget* parent, std::optional<Expense> existingExpense, const ReceiptOpener& opener,
                      CfdiInvoiceData invoice, QString tripId);

    const std::optional<Expense>& result() const { return _result; }
    const std::optional<QString>& pdfPath() const { return _pdfPath; }
    const std::optional<QString>& photoPath() const { return _photoPath; }
    QDate date() const;

    // The PDF beside an XML file: in the XML's own folder, its name with ".pdf" for the
    // extension, when a file is there. Nothing for a path that is not absolute.
    static std::optional<QString> pdfBeside(const QString& xmlPath);

    void done(int code) override;

private:
    QWidget* _buildDuplicateWarning();
    QWidget* _buildMetadata();
    QWidget* _buildReceipts();
    void _showReceipts();
    QCoro::Task<> _pickPdf();
    QCoro::Task<> _pickPhoto();
    QCoro::Task<> _viewPhoto();
    void _updateSubmit();
    void _submit();

    std::optional<Expense> _existingExpense;
    const ReceiptOpener& _opener;
    CfdiInvoiceData _invoice;
    QString _tripId;
    std::optional<QString> _pdfPath;
    std::optional<QString> _photoPath;
    bool _duplicateConfirmed = false;
    bool _closed = false;
    std::optional<Expense> _result;

    ExpenseEntry _entry;
    QLabel* _pdfName;
    QToolButton* _pdfRemove;
    QPushButton* _pdfPick;
    QPushButton* _photoName;
    QLabel* _photoMissing;
    QToolButton* _photoRemove;
    QPushButton* _photoPick;
    QPushButton* _submitButton;
};

}  // namespace kovalta
