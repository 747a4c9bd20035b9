#pragma once

#include "features/expenses/domain/services/cfdi_import_table.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

#include <optional>

namespace kovalta {

// The rows of a bulk import as a table: one tick per row (rows that cannot
// be imported have none), the invoice's data, the editable category and
// subcategory, the paired PDF and the status. One model for any number of
// rows: the view paints only what is in sight.
class CfdiImportRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The status comes early: it is what decides the tick, and stays in sight in a narrow window.
    enum Column { tick, supplier, date, total, status, uuid, category, subcategory, pdf, columnCount_ };

    explicit CfdiImportRowsModel(QList<CfdiImportRow> rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    const QList<CfdiImportRow>& rows() const { return _rows; }
    // Ticks or unticks every row listed that can be imported.
    void setTicked(const QList<int>& rows, bool ticked);
    void toggle(int row);
    int tickedCount() const;

Q_SIGNALS:
    void tickedChanged();

private:
    QList<CfdiImportRow> _rows;
};

// Rows of one kind of status, or all.
class CfdiImportStatusFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setGroup(std::optional<CfdiImportStatusGroup> group);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    std::optional<CfdiImportStatusGroup> _group;
};

// Category and subcategory are chosen from the catalogue in a drop-down.
class CfdiImportCategoryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

}  // namespace kovalta
