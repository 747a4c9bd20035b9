#pragma once

#include "features/expenses/domain/services/accounting_package_service.h"

#include <QString>

class QLabel;
class QLayout;
class QWidget;

namespace kovalta {

// The pieces of the accounting package dialog that only show records.

// A label in the fixed-width font.
QLabel* monoLabel(const QString& text, QWidget* parent);

// An icon beside a title and, when given, a smaller line under it.
QLayout* packageDialogTitle(const QString& iconName, const QColor& iconColor, const QString& title,
                            const QString& subtitle, QWidget* parent);

// What goes in: expenses and their total, receipts, the entries of the package.
QWidget* packageSummaryBox(const AccountingPackagePreview& preview, int expenseCount, QWidget* parent);

// Local receipts already missing, which the package will leave out.
QWidget* omittedReceiptsWarningBox(const QList<OmittedReceiptInfo>& omitted, QWidget* parent);

// Where the written package is, how many entries it holds and its size.
QWidget* packageResultBox(const ExportPackageResult& result, QWidget* parent);

}  // namespace kovalta
