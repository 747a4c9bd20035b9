#pragma once

#include "features/expenses/domain/services/receipt_file_service.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "features/expenses/presentation/widgets/expense_list_tile.h"
#include "core/widgets/app_dialog.h"

#include <QCoroTask>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace kovalta {

// An expense's three receipts (PDF, CFDI XML, evidence photo): where each is,
// whether it can be used, and the actions to open, show in the folder,
// attach, replace or unlink it. Every change is saved at once.
class ReceiptDetailsDialog : public AppDialog {
    Q_OBJECT
public:
    ReceiptDetailsDialog(Expense expense, bool isReadOnly, UpdateExpenseFn onUpdateExpense, UploadFileFn onUploadFile,
                         const ReceiptOpener* opener, QWidget* parent);

    // The current expense when closed with "Cerrar"; nothing when dismissed.
    static QCoro::Task<std::optional<Expense>> show(QWidget* context, Expense expense, bool isReadOnly,
                                                    UpdateExpenseFn onUpdateExpense, UploadFileFn onUploadFile,
                                                    const ReceiptOpener* opener);

    const Expense& currentExpense() const { return _current; }
    bool isBusy() const { return _busy; }

private:
    enum class Kind { pdf, xml, foto };
    void _render();
    QWidget* _buildSection(Kind kind);
    QCoro::Task<> _openFile(QString path);
    QCoro::Task<> _openFolder(QString path);
    QCoro::Task<> _openPhoto(QString path);
    // Tells the user what came of opening a receipt or its folder.
    QCoro::Task<> _reportOpening(QCoro::Task<ReceiptOpener::Outcome> opening, QString notOpened, QString failure);
    QCoro::Task<> _pickFile(Kind kind);
    QCoro::Task<> _unlinkFile(Kind kind);
    QCoro::Task<> _save(ExpenseChanges changes);

    Expense _current;
    bool _isReadOnly;
    UpdateExpenseFn _onUpdateExpense;
    UploadFileFn _onUploadFile;
    const ReceiptOpener* _opener;
    bool _busy = false;
    QLabel* _subtitle;
    QWidget* _busyRow;
    QWidget* _sections = nullptr;
    QVBoxLayout* _sectionsLayout;
    QWidget* _notice = nullptr;
    QPushButton* _close;
};

}  // namespace kovalta
