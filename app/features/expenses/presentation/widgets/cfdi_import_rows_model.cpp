/*
 * Presents a CFDI import as a table, one row per XML with its parsed invoice, category,
 * subcategory, linked PDF and status. Only importable rows get a check box and editable category
 * cells, and every tick change is announced through tickedChanged. CfdiImportStatusFilter narrows
 * the rows to one status group, and CfdiImportCategoryDelegate edits the two category cells with
 * combo boxes filled from AppConstants.
 */
#include "features/expenses/presentation/widgets/cfdi_import_rows_model.h"

#include "core/common/dates.h"
#include "core/common/money.h"
#include "core/constants/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"

#include <QComboBox>

#include <algorithm>

namespace kovalta {

namespace {

// Falls back to the XML file name when no invoice was parsed.
QString supplierOf(const CfdiImportRow& row) { return row.invoice ? row.invoice->proveedorDisplay() : row.xml.name; }

// Outside dates, duplicate, RFC mismatch and unstamped share the warning tone; the return after
// the switch covers values outside the enum.
QColor statusColor(CfdiImportStatus status) {
    const auto& c = AppTheme::current().scheme();
    const StatusColors tones = StatusColors::current();
    switch (statusGroup(status)) {
    case CfdiImportStatusGroup::ready: return tones.success;
    case CfdiImportStatusGroup::outsideDates:
    case CfdiImportStatusGroup::duplicate:
    case CfdiImportStatusGroup::rfcMismatch:
    case CfdiImportStatusGroup::unstamped: return tones.warning;
    case CfdiImportStatusGroup::notImported: return c.onSurfaceVariant;
    case CfdiImportStatusGroup::error: return c.error;
    }
    return c.onSurface;
}

}  // namespace

CfdiImportRowsModel::CfdiImportRowsModel(QList<CfdiImportRow> rows, QObject* parent)
    : QAbstractTableModel(parent), _rows(std::move(rows)) {}

int CfdiImportRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

int CfdiImportRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

// The tick column answers only the check state (only for importable rows, so other rows draw no
// box), its accessible text and its tooltip. Other columns give the same text for display, edit,
// accessible and tooltip roles, and only the status column adds a foreground color.
QVariant CfdiImportRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size()) return {};
    const CfdiImportRow& row = _rows[index.row()];
    const auto& invoice = row.invoice;
    if (index.column() == tick) {
        if (role == Qt::CheckStateRole && row.isImportable()) return row.checked ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return row.isImportable() ? QStringLiteral("Importar %1 (%2)").arg(supplierOf(row), row.xml.name)
                                      : QStringLiteral("%1: no se puede importar").arg(row.xml.name);
        return {};
    }
    if (role == Qt::ForegroundRole && index.column() == status) return statusColor(row.status);
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole)
        return {};
    switch (Column(index.column())) {
    case supplier: return supplierOf(row);
    case date: return invoice && invoice->fecha() ? formatDate(invoice->fecha()->date()) : QString();
    case total: return invoice && invoice->total() ? formatMoney(*invoice->total()) : QString();
    case uuid: return invoice ? invoice->uuid().value_or(QString()) : QString();
    case category: return row.categoria;
    case subcategory: return row.subcategoria;
    case pdf: return row.pdf ? row.pdf->name : QStringLiteral("Sin PDF");
    case status: return row.statusText;
    case tick:
    case columnCount_: break;
    }
    return {};
}

QVariant CfdiImportRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
    // Titles are looked up by section number, so their order must follow the Column values;
    // value() gives an empty string past the end. The tick column has no visible title but keeps
    // "Importar" for accessibility.
    static const QStringList titles{QStringLiteral("Importar"),  QStringLiteral("Proveedor"), QStringLiteral("Fecha"),
                                    QStringLiteral("Total"),     QStringLiteral("Estado"),    QStringLiteral("UUID"),
                                    QStringLiteral("Categoría"), QStringLiteral("Rubro"),     QStringLiteral("PDF")};
    if (section == tick && role == Qt::DisplayRole) return QString();
    return titles.value(section);
}

// Non-importable rows stay selectable but can't be ticked or edited, and setData relies on these
// flags to refuse them.
Qt::ItemFlags CfdiImportRowsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags allowed = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const CfdiImportRow& row = _rows[index.row()];
    if (index.column() == tick && row.isImportable()) allowed |= Qt::ItemIsUserCheckable;
    if ((index.column() == category || index.column() == subcategory) && row.isImportable())
        allowed |= Qt::ItemIsEditable;
    return allowed;
}

bool CfdiImportRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsUserCheckable | Qt::ItemIsEditable))) return false;
    CfdiImportRow& row = _rows[index.row()];
    if (index.column() == tick && role == Qt::CheckStateRole) {
        row.checked = value.toInt() == Qt::Checked;
        Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
        Q_EMIT tickedChanged();
        return true;
    }
    if (role != Qt::EditRole) return false;
    const QString chosen = value.toString();
    // A new category must be a known one and must differ from the current one. The subcategory
    // then resets to the first of that category (an empty string if it has none), so the change
    // reported spans from this cell to the row's subcategory cell.
    if (index.column() == category) {
        if (!AppConstants::expenseCategories.contains(chosen) || chosen == row.categoria) return false;
        row.categoria = chosen;
        row.subcategoria = AppConstants::getSubcategoriesFor(chosen).value(0);
        Q_EMIT dataChanged(index, this->index(index.row(), subcategory));
        return true;
    }
    // Choosing the subcategory that is already set still counts as a change.
    if (!AppConstants::getSubcategoriesFor(row.categoria).contains(chosen)) return false;
    row.subcategoria = chosen;
    Q_EMIT dataChanged(index, index);
    return true;
}

// Rows that can't be imported keep their tick. The whole tick column is reported as changed
// whatever the list held, and tickedChanged is emitted even for an empty list.
void CfdiImportRowsModel::setTicked(const QList<int>& rows, bool ticked) {
    for (const int i : rows)
        if (_rows[i].isImportable()) _rows[i].checked = ticked;
    if (!_rows.isEmpty()) Q_EMIT dataChanged(index(0, tick), index(int(_rows.size()) - 1, tick), {Qt::CheckStateRole});
    Q_EMIT tickedChanged();
}

// Out-of-range and non-importable rows are ignored; the rest flip through setData, so the same
// signals go out.
void CfdiImportRowsModel::toggle(int row) {
    if (row < 0 || row >= _rows.size() || !_rows[row].isImportable()) return;
    setData(index(row, tick), _rows[row].checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

int CfdiImportRowsModel::tickedCount() const {
    return int(std::count_if(_rows.cbegin(), _rows.cend(),
                             [](const CfdiImportRow& r) { return r.checked && r.isImportable(); }));
}

// With no group every row shows; invalidateRowsFilter makes the proxy run filterAcceptsRow again.
void CfdiImportStatusFilter::setGroup(std::optional<CfdiImportStatusGroup> group) {
    _group = group;
    invalidateRowsFilter();
}

bool CfdiImportStatusFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (!_group) return true;
    // The source model is assumed to be a CfdiImportRowsModel, and the source row number indexes
    // its rows() directly.
    const auto* rows = static_cast<const CfdiImportRowsModel*>(sourceModel());
    return statusGroup(rows->rows()[sourceRow].status) == *_group;
}

QWidget* CfdiImportCategoryDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                  const QModelIndex& index) const {
    auto* box = new QComboBox(parent);
    // Subcategory cells list the subcategories of the category currently shown in the same row.
    const bool isCategory = index.column() == CfdiImportRowsModel::category;
    box->addItems(isCategory ? AppConstants::expenseCategories
                             : AppConstants::getSubcategoriesFor(
                                   index.siblingAtColumn(CfdiImportRowsModel::category).data().toString()));
    box->setAccessibleName(isCategory ? QStringLiteral("Categoría") : QStringLiteral("Rubro"));
    return box;
}

void CfdiImportCategoryDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* box = static_cast<QComboBox*>(editor);
    // findText gives -1 for a value not in the list, so the combo falls back to its first item.
    box->setCurrentIndex(std::max(0, box->findText(index.data(Qt::EditRole).toString())));
}

void CfdiImportCategoryDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                              const QModelIndex& index) const {
    // setData rejects picking the same category again, so opening and closing the editor does not
    // reset the subcategory.
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
}

}  // namespace kovalta
