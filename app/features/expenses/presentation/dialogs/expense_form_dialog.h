#pragma once

#include "core/platform/platform.h"
#include "core/widgets/app_dialog.h"
#include "records/expense.h"
#include "features/expenses/presentation/widgets/expense_entry.h"
#include "features/expenses/presentation/widgets/expense_list_tile.h"
#include "features/expenses/presentation/widgets/receipt_kind.h"

#include <QDate>
#include <QCoroTask>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kovalta {

class AttachmentTile;
class DateField;
class ExpenseCategorySelector;
class PhotoAttachmentTile;
class ReceiptOpener;

// Registers a new expense of a trip or edits one. Each receipt picked is
// uploaded at once when an upload function is given; a failed upload keeps
// the local path. Saving is the caller's business.
class ExpenseFormDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 520;
    static constexpr int kSideBySideWindowWidth = 600;

    // The new or edited expense, or nothing when cancelled.
    static QCoro::Task<std::optional<Expense>> show(QWidget* parent, const ReceiptOpener& opener,
                                                    UploadFileFn onUploadFile, QString tripId,
                                                    std::optional<Expense> expenseToEdit,
                                                    std::optional<QDate> initialDate);

    ExpenseFormDialog(QWidget* parent, const ReceiptOpener& opener, UploadFileFn onUploadFile, QString tripId,
                      std::optional<Expense> expenseToEdit, std::optional<QDate> initialDate);

    const std::optional<Expense>& result() const { return _result; }
    const std::optional<QString>& path(ReceiptKind kind) const { return _paths[indexOf(kind)]; }

    void done(int code) override;

private:
    QCoro::Task<> _pick(ReceiptKind kind);
    QCoro::Task<> _confirmRemoveAttachment(ReceiptKind kind);
    QCoro::Task<> _viewPhoto();
    void _setPath(ReceiptKind kind, std::optional<QString> path);
    void _submit();

    const ReceiptOpener& _opener;
    UploadFileFn _onUploadFile;
    QString _tripId;
    std::optional<Expense> _expenseToEdit;
    std::array<std::optional<QString>, 3> _paths;
    std::optional<Expense> _result;
    bool _closed = false;

    ExpenseEntry _entry;
    AttachmentTile* _pdfTile;
    AttachmentTile* _xmlTile;
    PhotoAttachmentTile* _photoTile;
};

}  // namespace kovalta
