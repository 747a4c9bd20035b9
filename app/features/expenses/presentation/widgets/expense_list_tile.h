#pragma once

#include "core/platform/platform.h"
#include "records/expense.h"
#include "features/expenses/domain/models/refused_change.h"
#include "features/expenses/domain/models/trip_deductibility.h"
#include "features/expenses/domain/services/receipt_file_service.h"

#include <QAbstractButton>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;

namespace kovalta {

class FlowLayout;
class ReceiptOpener;

// Saves a changed expense and reloads the list; the saved expense, or nothing
// when saving failed (the list has told the user).
using UpdateExpenseFn = std::function<QCoro::Task<std::optional<Expense>>(Expense)>;
// Uploads a picked file; the server path of the stored copy.
using UploadFileFn = std::function<QCoro::Task<QString>(platform::PickedFile)>;

// What every tile of one list shares.
struct ExpenseTileContext {
    // Parent of the dialogs a tile opens: tiles are rebuilt while those are open.
    QWidget* host = nullptr;
    const ReceiptOpener* opener = nullptr;
    bool isReadOnly = false;
    // The window is narrower than 600: the two-part layout.
    bool compact = false;
    UpdateExpenseFn onUpdateExpense;
    UploadFileFn onUploadFile;
    // Such a tile shows the server's message and offers to send the change
    // again or to discard it.
    RefusedChanges refusals;
    std::function<void(const Expense&)> onRetryRefused;
    std::function<void(const Expense&)> onDiscardRefused;
    // What of each expense is deductible; a tile not wholly deductible says so.
    std::shared_ptr<const TripDeductibility> deductibility;
};

// One expense in the trip's list: supplier, amount, date, category, its
// receipts at a glance and its actions. Activating the tile itself (click,
// Enter, Space) opens the receipt details.
class ExpenseListTile : public QAbstractButton {
    Q_OBJECT
public:
    ExpenseListTile(Expense expense, std::function<void()> onEdit, std::function<void()> onDelete,
                    const ExpenseTileContext& context, QWidget* parent = nullptr);

    const Expense& expense() const { return _expense; }
    static QString _getCategoryIcon(const QString& category);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* _buildIcon();
    QWidget* _buildChips();
    QWidget* _buildBadges();
    // The invoice's standing with the SAT; nothing for an expense without one.
    QWidget* _buildFiscalChips();
    QWidget* _buildActions();
    QWidget* _buildFileBadge(const QString& label, const std::optional<QString>& path, const QString& extension,
                             const QString& iconName, const QColor& typeColor);
    QCoro::Task<> _openFileOrDetails(QString path, ReceiptFileInfo info);
    QCoro::Task<> _openReceiptDetails();
    QCoro::Task<> _openPhoto();

    Expense _expense;
    std::function<void()> _onEdit;
    std::function<void()> _onDelete;
    ExpenseTileContext _context;
};

}  // namespace kovalta
