/*
 * Builds the read-only parts of the accounting package dialog: the title row, the summary of what
 * goes into the package, the warning about receipts missing from disk, and the box that describes
 * the written ZIP. Each builder makes new widgets under the given parent and tags frames and
 * labels with a "role" property for styling and object names for lookup. The shared helpers
 * textLabel and box give wrapped, selectable labels and role-tagged frames.
 */
#include "features/expenses/presentation/widgets/package_dialog_parts.h"

#include "core/common/file_names.h"
#include "core/common/money.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/text_style.h"

#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kovalta {

namespace {

// Labels wrap and can be selected with the mouse, so names and paths can be copied. A null role
// leaves the property unset, so the label keeps the default style.
QLabel* textLabel(const QString& text, QWidget* parent, const char* role = nullptr) {
    auto* label = plainLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (role) label->setProperty("role", QString::fromLatin1(role));
    return label;
}

// Sets only the style role; each caller installs its own layout and margins on the frame.
QFrame* box(const char* role, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setProperty("role", QString::fromLatin1(role));
    return frame;
}

}  // namespace

// Keeps the wrapping and selection from textLabel and swaps in the system fixed-width font, so
// listed entries and paths line up.
QLabel* monoLabel(const QString& text, QWidget* parent) {
    auto* label = textLabel(text, parent);
    label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return label;
}

// Returns a layout, not a widget: the caller must add it to its own layout. The labels and the
// icon are parented to parent.
QLayout* packageDialogTitle(const QString& iconName, const QColor& iconColor, const QString& title,
                            const QString& subtitle, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // The icon is aligned to the top, so it stays level with the heading when a subtitle adds a
    // line below it.
    row->addWidget(MaterialIcons::label(iconName, iconColor, 32, parent), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* heading = plainLabel(title, parent);
    heading->setObjectName(QStringLiteral("package_dialog_title"));
    heading->setProperty("role", QStringLiteral("dialogTitle"));
    column->addWidget(heading);
    // An empty subtitle adds nothing. The tooltip holds the full subtitle for when the elided
    // label cuts it short.
    if (!subtitle.isEmpty()) {
        auto* under = new ElidedLabel(subtitle, 1, parent);
        under->setObjectName(QStringLiteral("package_dialog_subtitle"));
        under->setForegroundRole(QPalette::PlaceholderText);
        setTextStyle(under, TextSize::bodySmall);
        under->setToolTip(plainToolTip(subtitle));
        column->addWidget(under);
    }
    row->addLayout(column, 1);
    return row;
}

// A two-column grid with captions on the left and values on the right. Column 1 takes all the
// extra width.
QWidget* packageSummaryBox(const AccountingPackagePreview& preview, int expenseCount, QWidget* parent) {
    auto* frame = box("outlinedBox", parent);
    frame->setObjectName(QStringLiteral("package_summary_box"));
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    // Captions do not wrap, so column 0 is as wide as the longest caption and the values wrap in
    // what is left. Captions are top-aligned next to values that wrap.
    auto addRow = [&](int row, const QString& name, QWidget* value) {
        auto* label = textLabel(name, frame, "muted");
        label->setWordWrap(false);
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(value, row, 1);
    };
    addRow(
        0, QStringLiteral("Gastos en el reporte:"),
        textLabel(
            QStringLiteral("%1 gastos (%2 MXN)").arg(expenseCount).arg(formatMoney(preview.budgetSummary.totalSpent())),
            frame));
    // The total is pdfCount + xmlCount; for example, 3 PDFs and 2 XMLs read "5 (3 PDF • 2 XML)".
    addRow(1, QStringLiteral("Comprobantes disponibles:"),
           textLabel(QStringLiteral("%1 (%2 PDF • %3 XML)")
                         .arg(preview.pdfCount + preview.xmlCount)
                         .arg(preview.pdfCount)
                         .arg(preview.xmlCount),
                     frame));
    // Entry names are long: they get the whole width under their caption.
    auto* structure = textLabel(QStringLiteral("Estructura del paquete:"), frame, "muted");
    grid->addWidget(structure, 2, 0, 1, 2);
    // One line per package entry: the CSV file name, the Excel file name and the receipts folder.
    auto* entries = monoLabel(
        QStringList{preview.csvFileName, preview.excelFileName, QStringLiteral("comprobantes/")}.join(u'\n'), frame);
    // The 12-pixel left margin indents the entries under their caption.
    entries->setContentsMargins(12, 0, 0, 0);
    grid->addWidget(entries, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    return frame;
}

// The heading count comes from omitted.size(). Each missing receipt gets one line, for example "•
// [PDF] Supplier (name)", where the name comes from lastPathSegment applied to registeredPath.
QWidget* omittedReceiptsWarningBox(const QList<OmittedReceiptInfo>& omitted, QWidget* parent) {
    auto* frame = box("tintedBox", parent);
    frame->setProperty("tone", QStringLiteral("warning"));
    frame->setObjectName(QStringLiteral("omitted_receipts_warning_box"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(MaterialIcons::label(QStringLiteral("warning_amber"), StatusColors::current().warning, 22, frame), 0,
                   Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    auto* heading = textLabel(QStringLiteral("%1 comprobante(s) no encontrado(s) en disco").arg(omitted.size()), frame);
    // Copies the label's own font so its size and family stay the same, and only the weight
    // changes.
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    column->addWidget(textLabel(
        QStringLiteral("Los archivos físicos registrados fueron movidos o eliminados de tu equipo. Serán omitidos del "
                       "ZIP y se anexará un registro \"comprobantes_omitidos.txt\"."),
        frame));
    QStringList lines;
    for (const auto& o : omitted)
        lines << QStringLiteral("• [%1] %2 (%3)").arg(o.fileType, o.supplier, lastPathSegment(o.registeredPath));
    column->addWidget(monoLabel(lines.join(u'\n'), frame));
    row->addLayout(column, 1);
    return frame;
}

// The ZIP path is shown in the fixed-width font and can be selected, so it can be copied. Below it
// are the file count and the size, formatted by formatByteSize.
QWidget* packageResultBox(const ExportPackageResult& result, QWidget* parent) {
    auto* frame = box("outlinedBox", parent);
    frame->setObjectName(QStringLiteral("package_result_box"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    column->addWidget(textLabel(QStringLiteral("Ubicación del archivo:"), frame, "muted"));
    auto* path = monoLabel(result.zipPath, frame);
    path->setObjectName(QStringLiteral("package_result_path"));
    column->addWidget(path);
    column->addSpacing(4);
    column->addWidget(textLabel(QStringLiteral("Archivos en el ZIP: %1").arg(result.totalFiles), frame));
    column->addWidget(textLabel(QStringLiteral("Tamaño: %1").arg(formatByteSize(result.zipSizeBytes)), frame));
    return frame;
}

}  // namespace kovalta
