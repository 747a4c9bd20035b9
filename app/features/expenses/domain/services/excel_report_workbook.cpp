/*
 * Writes the allowance workbook with libxlsxwriter: a settlement form, a fiscal reconciliation of
 * receipts and, when a deductibility result is given, its breakdown. writeExcelReport opens the
 * workbook, makes one Styles set that every sheet shares, writes the sheets in that order and
 * closes the workbook, which is when the file is written. Sheet wraps a worksheet with the form's
 * 1-based rows. Every formula is stored with its value computed in cents, so readers that never
 * recalculate still show totals. The settlement layout comes from ReportDays and
 * ReportAggregation, and the expense rows reuse ExcelExportService's section and row
 * classification.
 */
#include "features/expenses/domain/services/excel_report_workbook.h"

#include "core/common/dates.h"
#include "core/common/file_names.h"
#include "core/common/money.h"
#include "features/expenses/domain/services/excel_report_layout.h"

#include <xlsxwriter.h>

#include <QByteArray>

namespace kovalta {

namespace {

// Marks a colour as unset; makeFormat then leaves the library default.
constexpr lxw_color_t kNoColor = 0xFFFFFFFF;
// Each printed page holds this many day columns across.
constexpr int kDaysPerPrintedPage = 10;
const char* const kMoneyFormat = "\"$\"#,##0.00";
// Three sections: positive amounts plain, negatives red in parentheses, and zero as the fixed
// text.
const char* const kBalanceFormat = "\"$\"#,##0.00;[Red](\"$\"#,##0.00);\"$0.00\"";

// Shortcut to the 0-based column letters.
QString col(int index) { return ExcelExportService::_colLetter(index); }

// An empty string also falls back, but unlike isFilled, a string of spaces counts as a value.
QString textOr(const std::optional<QString>& value, const QString& fallback) {
    return value && !value->isEmpty() ? *value : fallback;
}

bool isFilled(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

// An absent path gives an empty cell; otherwise only the file name is shown.
QString fileNameOf(const std::optional<QString>& path) { return path ? lastPathSegment(path->trimmed()) : QString(); }

// Each field left at its default leaves that property unset, except the size, which is always
// applied.
struct FormatSpec {
    bool bold = false;
    double size = 11;
    lxw_color_t color = kNoColor;
    lxw_color_t fill = kNoColor;
    uint8_t horizontal = LXW_ALIGN_NONE;
    bool verticalCentre = false;
    const char* numberFormat = nullptr;
};

// Formats belong to the workbook and stay valid until it is closed. A fill shows only with a solid
// pattern, so the pattern is set with it.
lxw_format* makeFormat(lxw_workbook* book, const FormatSpec& spec) {
    lxw_format* f = workbook_add_format(book);
    if (spec.bold) format_set_bold(f);
    format_set_font_size(f, spec.size);
    if (spec.color != kNoColor) format_set_font_color(f, spec.color);
    if (spec.fill != kNoColor) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, spec.fill);
    }
    if (spec.horizontal != LXW_ALIGN_NONE) format_set_align(f, spec.horizontal);
    // Horizontal and vertical alignment are set through separate calls of the same function.
    if (spec.verticalCentre) format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    if (spec.numberFormat) format_set_num_format(f, spec.numberFormat);
    return f;
}

// Every style of the report, made once per workbook.
struct Styles {
    // Made once per workbook and passed to every sheet, so each style exists once in the file.
    explicit Styles(lxw_workbook* b)
        : title(makeFormat(b, {.bold = true, .size = 14, .color = 0x1B365D})),
          subtitle(makeFormat(b, {.bold = true, .size = 12, .color = 0x2C3E50})),
          label(makeFormat(b, {.bold = true, .size = 10, .color = 0x34495E})),
          dayHeader(
              makeFormat(b, {.bold = true, .fill = 0xD5D8DC, .horizontal = LXW_ALIGN_CENTER, .verticalCentre = true})),
          dayDate(makeFormat(b, {.size = 10, .horizontal = LXW_ALIGN_CENTER, .verticalCentre = true})),
          sectionTitle(makeFormat(b, {.bold = true, .fill = 0xEAECEE, .verticalCentre = true})),
          sectionAmount(makeFormat(b, {.bold = true,
                                       .color = 0x1F4E79,
                                       .fill = 0xEAECEE,
                                       .horizontal = LXW_ALIGN_RIGHT,
                                       .verticalCentre = true,
                                       .numberFormat = kMoneyFormat})),
          rowTotal(makeFormat(b, {.bold = true,
                                  .size = 10,
                                  .horizontal = LXW_ALIGN_RIGHT,
                                  .verticalCentre = true,
                                  .numberFormat = kMoneyFormat})),
          amount(makeFormat(
              b, {.size = 10, .horizontal = LXW_ALIGN_RIGHT, .verticalCentre = true, .numberFormat = kMoneyFormat})),
          verifiedLabel(makeFormat(b, {.bold = true, .fill = 0xFEF9E7, .verticalCentre = true})),
          verifiedTotal(makeFormat(b, {.bold = true,
                                       .color = 0x7F6000,
                                       .fill = 0xFEF9E7,
                                       .horizontal = LXW_ALIGN_RIGHT,
                                       .verticalCentre = true,
                                       .numberFormat = kMoneyFormat})),
          budget(makeFormat(
              b, {.bold = true, .horizontal = LXW_ALIGN_RIGHT, .verticalCentre = true, .numberFormat = kMoneyFormat})),
          balanceLabel(makeFormat(b, {.bold = true, .size = 12, .fill = 0xE8F8F5, .verticalCentre = true})),
          balance(makeFormat(b, {.bold = true,
                                 .size = 12,
                                 .color = 0x117A65,
                                 .fill = 0xE8F8F5,
                                 .horizontal = LXW_ALIGN_RIGHT,
                                 .verticalCentre = true,
                                 .numberFormat = kBalanceFormat})),
          signature(makeFormat(b, {.bold = true})),
          auditTitle(makeFormat(b, {.bold = true, .size = 13, .color = 0x1B365D})),
          auditSubtitle(makeFormat(b, {.size = 9, .color = 0x5D6D7E})),
          summary(makeFormat(
              b, {.bold = true, .size = 10, .fill = 0xEAECEE, .horizontal = LXW_ALIGN_CENTER, .verticalCentre = true})),
          summaryMoney(makeFormat(b, {.bold = true,
                                      .size = 10,
                                      .fill = 0xEAECEE,
                                      .horizontal = LXW_ALIGN_CENTER,
                                      .verticalCentre = true,
                                      .numberFormat = kMoneyFormat})),
          tableHeader(makeFormat(
              b, {.bold = true, .size = 10, .fill = 0xD5D8DC, .horizontal = LXW_ALIGN_CENTER, .verticalCentre = true})),
          centred(makeFormat(b, {.horizontal = LXW_ALIGN_CENTER})) {}

    lxw_format *title, *subtitle, *label, *dayHeader, *dayDate, *sectionTitle, *sectionAmount, *rowTotal, *amount,
        *verifiedLabel, *verifiedTotal, *budget, *balanceLabel, *balance, *signature, *auditTitle, *auditSubtitle,
        *summary, *summaryMoney, *tableHeader, *centred;
};

// Cells addressed as the form reads them: 1-based rows, 0-based columns.
class Sheet {
public:
    // The worksheet pointer belongs to the workbook; the name is passed as UTF-8.
    Sheet(lxw_workbook* book, const QString& name) : _ws(workbook_add_worksheet(book, name.toUtf8().constData())) {}

    void text(int row, int column, const QString& value, lxw_format* format = nullptr) {
        // row - 1 turns the form's 1-based row into the library's 0-based one; columns pass
        // through unchanged.
        worksheet_write_string(_ws, row - 1, column, value.toUtf8().constData(), format);
    }
    void number(int row, int column, double value, lxw_format* format = nullptr) {
        worksheet_write_number(_ws, row - 1, column, value, format);
    }
    // The computed value is stored with the formula for readers that do not recalculate.
    void formula(int row, int column, const QString& formula, double value, lxw_format* format) {
        // value is the cached result a viewer shows until it recalculates.
        worksheet_write_formula_num(_ws, row - 1, column, formula.toUtf8().constData(), format, value);
    }
    // Sets one column's width and leaves its format alone.
    void width(int column, double width) { worksheet_set_column(_ws, column, column, width, nullptr); }

    // Printed as the paper form: landscape, narrow margins, centred, `pagesWide`
    // pages across (0 tall: as many as the rows need), the titles on every page.
    // Rows are 1-based, columns 0-based; a negative bound repeats nothing.
    void printLike(int pagesWide, int pagesTall, int firstTitleRow, int lastTitleRow, int titleColumns) {
        worksheet_set_landscape(_ws);
        worksheet_set_paper(_ws, 1);  // Letter
        worksheet_set_margins(_ws, 0.25, 0.25, 0.75, 0.75);
        worksheet_center_horizontally(_ws);
        worksheet_fit_to_pages(_ws, static_cast<uint16_t>(pagesWide), static_cast<uint16_t>(pagesTall));
        // Title rows and columns are converted to the library's 0-based numbers.
        if (firstTitleRow > 0) worksheet_repeat_rows(_ws, firstTitleRow - 1, lastTitleRow - 1);
        if (titleColumns > 0) worksheet_repeat_columns(_ws, 0, static_cast<lxw_col_t>(titleColumns - 1));
    }

private:
    lxw_worksheet* _ws;
};

// Columns 0 to 2 hold labels and the day columns start at firstDay. With 6 day columns they run
// from 3 to 8, so lastDay is 8, beforeLastDay 7 and total 9, the column right after the days.
struct Layout {
    ReportDays days;
    int firstDay = 3;
    int lastDay = 0;
    int beforeLastDay = 0;
    int total = 0;

    explicit Layout(const ReportDays& d)
        : days(d), lastDay(d.columns + 2), beforeLastDay(d.columns + 1), total(d.columns + 3) {}
};

// For row 18 with six day columns this gives SUM(D18:I18), which also covers the undated padding
// columns.
QString sumAcross(const Layout& l, int row) {
    return QStringLiteral("SUM(%1%3:%2%3)").arg(col(l.firstDay), col(l.lastDay)).arg(row);
}

std::int64_t sumOf(const QList<std::int64_t>& cents) {
    std::int64_t sum = 0;
    for (auto c : cents) sum += c;
    return sum;
}

// Fills rows 1 to 15 of the form. Right-hand labels go in beforeLastDay and lastDay, so they
// follow the last day column whatever the trip length; missing traveller or trip fields print
// fixed fallback texts.
void writeHeading(Sheet& s, const Styles& st, const Layout& l, const ExcelReportInput& in) {
    const Trip& trip = in.trip;
    const ReportTraveller& traveller = in.traveller;
    s.text(1, 0, in.settings.companyName, st.title);
    s.text(2, 0, QStringLiteral("FORMATO SOLICITUD DE VIATICOS."), st.subtitle);
    s.text(2, l.beforeLastDay, QStringLiteral("FECHA:"), st.label);
    s.text(2, l.lastDay, formatDate(in.today), st.label);

    s.text(4, 0, QStringLiteral("SUCURSAL:"), st.label);
    s.text(4, 1, textOr(traveller.sucursal, QStringLiteral("SAN ESTEBAN")));
    s.text(4, 2, QStringLiteral("MOTIVO:"), st.label);
    s.text(4, 3, trip.nombre());
    s.text(4, l.beforeLastDay, QStringLiteral("Cargo Suc"), st.label);
    s.text(4, l.lastDay, QStringLiteral("LEÓN"));

    s.text(6, 0, QStringLiteral("NOMBRE:"), st.label);
    s.text(6, 1, traveller.nombre);
    s.text(6, 4, QStringLiteral("PUESTO:"), st.label);
    s.text(6, l.beforeLastDay, textOr(traveller.puesto, QStringLiteral("ING. SOPORTE TÉCNICO")));

    s.text(8, 0, QStringLiteral("VIAJA"), st.label);
    s.text(8, 1, QStringLiteral("DEL"), st.label);
    s.text(8, 2, formatDate(trip.fechaInicio()));
    s.text(8, 3, QStringLiteral("AL"), st.label);
    s.text(8, 4, formatDate(trip.fechaFin()));

    s.text(10, 0, QStringLiteral("DE"), st.label);
    s.text(10, 1, textOr(trip.origen(), QStringLiteral("MÉXICO")));
    s.text(10, 3, QStringLiteral("A"), st.label);
    // The destination falls back to the trip name, and to a fixed text only when that name is
    // empty too.
    s.text(10, 4, textOr(trip.destino(), trip.nombre().isEmpty() ? QStringLiteral("MOROLEON") : trip.nombre()));
    s.text(10, l.beforeLastDay, QStringLiteral("DISTANCIA"), st.label);
    s.text(10, l.lastDay, textOr(trip.notas(), QStringLiteral("350 KM POR TRAYECTO")));

    s.text(12, 0, QStringLiteral("HORA SALIDA"), st.label);
    s.text(12, 2, QStringLiteral("KILOMETRAJE A RECORRER (CON AUTOMOVIL)"), st.label);

    // Every day column gets a heading, but only trip days get a date below it, so padding columns
    // stay undated.
    for (int d = 0; d < l.days.columns; ++d)
        s.text(14, l.firstDay + d, QStringLiteral("DIA %1").arg(d + 1), st.dayHeader);
    s.text(14, l.total, QStringLiteral("TOTAL"), st.dayHeader);
    s.text(15, 1, QStringLiteral("FECHA:"), st.label);
    for (int d = 0; d < l.days.tripDays; ++d)
        s.text(15, l.firstDay + d, formatDate(l.days.start.addDays(d)), st.dayDate);
}

// One section from its header row down; answers the header row's total and the next free row.
std::pair<std::int64_t, int> writeSection(Sheet& s, const Styles& st, const Layout& l,
                                          const ExportCategorySection& section, const ReportAggregation& amounts,
                                          int header) {
    // Rows sit directly under the header, which carries the day totals: a header at 17 with 3 rows
    // fills rows 18 to 20, and the next section starts at 21.
    const auto rows = amounts.rowsFor(section);
    const int first = header + 1;
    const int last = header + static_cast<int>(rows.size());
    s.text(header, 0, section.sectionTitle, st.sectionTitle);

    // Day totals are also summed in cents, to give the cached values of the header's formulas.
    QList<std::int64_t> dayTotals(l.days.columns, 0);
    for (int i = 0; i < rows.size(); ++i) {
        const int r = first + i;
        s.text(r, 0, rows[i].name, st.label);
        for (int d = 0; d < l.days.columns; ++d) {
            s.number(r, l.firstDay + d, fromCents(rows[i].cents[d]), st.amount);
            dayTotals[d] += rows[i].cents[d];
        }
        s.formula(r, l.total, sumAcross(l, r), fromCents(sumOf(rows[i].cents)), st.rowTotal);
    }
    for (int d = 0; d < l.days.columns; ++d) {
        const QString c = col(l.firstDay + d);
        // A single row is referenced as one cell; several rows become a column range such as
        // SUM(D18:D20).
        const QString f = rows.size() == 1 ? c + QString::number(first)
                                           : QStringLiteral("SUM(%1%2:%1%3)").arg(c).arg(first).arg(last);
        s.formula(header, l.firstDay + d, f, fromCents(dayTotals[d]), st.sectionAmount);
    }
    const std::int64_t total = sumOf(dayTotals);
    s.formula(header, l.total, sumAcross(l, header), fromCents(total), st.sectionAmount);
    // The next free row is right after the last one, so sections follow each other with no gap.
    return {total, last + 1};
}

void writeSettlementSheet(lxw_workbook* book, const Styles& st, const ExcelReportInput& in) {
    Sheet s(book, QStringLiteral("Solicitud y Liquidación"));
    const Layout l(ReportDays::between(in.trip.fechaInicio().date(), in.trip.fechaFin().date()));
    writeHeading(s, st, l, in);

    // Each expense goes to its section and row, with its date clamped into the day columns.
    ReportAggregation amounts(l.days.columns);
    for (const Expense& e : in.expenses) {
        const QString key = ExcelExportService::_normalizeCategory(e);
        amounts.add(key, ExcelExportService::_normalizeRubro(e, key), l.days.indexOf(e.fecha().date()),
                    toCents(e.monto()));
    }

    const QString T = col(l.total);
    QStringList headerTotals;
    std::int64_t verifiedCents = 0;
    // The heading rows are fixed, so the first section header is always row 17.
    int row = 17;
    for (const auto& section : ExportCategorySection::all()) {
        // Records the header's TOTAL cell before writing, since the header sits at row.
        headerTotals << T + QString::number(row);
        const auto [total, next] = writeSection(s, st, l, section, amounts, row);
        verifiedCents += total;
        row = next;
    }

    // First free row after the sections; every footer row is an offset from it.
    const int R = row;
    const double budget = in.trip.presupuestoAsignado();
    s.text(R + 1, l.lastDay, QStringLiteral("Total Comprobado con Verificador de Gastos"), st.verifiedLabel);
    // Adds the five section totals. With food spent only under its three fixed rows and nothing
    // else, headers land at 17, 21, 23, 25 and 27, so with six day columns the formula reads
    // J17+J21+J23+J25+J27.
    s.formula(R + 1, l.total, headerTotals.join(u'+'), fromCents(verifiedCents), st.verifiedTotal);
    s.text(R + 3, 0, QStringLiteral("OTROS (IMPREVISTOS)"), st.label);
    s.text(R + 5, l.lastDay, QStringLiteral("TOTAL PREVISTO:"), st.label);
    s.number(R + 5, l.total, budget, st.budget);
    s.text(R + 8, 0,
           QStringLiteral("Recibí de %1, la cantidad de %2 M.N. )").arg(in.settings.companyName, formatMoney(budget)));
    s.text(R + 9, 0, QStringLiteral("Viáticos %1").arg(in.trip.nombre()));
    s.text(R + 9, l.lastDay, QStringLiteral("Saldo a pagar"), st.balanceLabel);
    // Verified minus budget: in that example R is 29, so the formula is J30-J34. A budget above
    // the spending gives a negative balance, shown in red.
    s.formula(R + 9, l.total, QStringLiteral("%1%2-%1%3").arg(T).arg(R + 1).arg(R + 5),
              fromCents(verifiedCents - toCents(budget)), st.balance);
    s.text(R + 13, 0, in.traveller.nombre, st.signature);
    s.text(R + 13, l.lastDay, QStringLiteral("Autoriza %1").arg(in.settings.authorizerName), st.signature);

    s.width(0, 26);
    s.width(1, 16);
    s.width(2, 6);
    // Day columns get a fixed width except lastDay, which is widened for the footer labels written
    // there.
    for (int d = l.firstDay; d < l.lastDay; ++d) s.width(d, 14);
    s.width(l.lastDay, 28);
    s.width(l.total, 16);
    // One page, ten days across each, the day headings and row titles on every page.
    s.printLike((l.days.columns + kDaysPerPrintedPage - 1) / kDaysPerPrintedPage, 1, 14, 15, 1);
}

void writeReconciliationSheet(lxw_workbook* book, const Styles& st, const ExcelReportInput& in) {
    Sheet s(book, QStringLiteral("Conciliación Fiscal y CFDI"));
    const Trip& trip = in.trip;
    const ReportDays days = ReportDays::between(trip.fechaInicio().date(), trip.fechaFin().date());

    // Only a fiscal UUID counts as an invoice here; an XML path alone does not.
    int withInvoice = 0;
    std::int64_t totalCents = 0;
    for (const Expense& e : in.expenses) {
        if (isFilled(e.uuidFactura())) ++withInvoice;
        totalCents += toCents(e.monto());
    }
    // count sets both the summary figure and the position of the total row.
    const int count = static_cast<int>(in.expenses.size());

    s.text(1, 0, QStringLiteral("CONCILIACIÓN FISCAL DE COMPROBANTES Y CFDI - %1").arg(trip.nombre()), st.auditTitle);
    s.text(2, 0,
           QStringLiteral("Empresa: %1 | Período: %2 al %3 | Presupuesto: %4 MXN | Fecha de Registro en App")
               .arg(in.settings.companyName, formatDate(trip.fechaInicio()), formatDate(trip.fechaFin()),
                    formatMoney(trip.presupuestoAsignado())),
           st.auditSubtitle);
    s.text(4, 0, QStringLiteral("RESUMEN DE AUDITORÍA:"), st.label);
    s.text(5, 0, QStringLiteral("Total Comprobantes:"), st.summary);
    s.number(5, 1, count, st.summary);
    s.text(5, 2, QStringLiteral("Con Factura (CFDI SAT):"), st.summary);
    s.number(5, 3, withInvoice, st.summary);
    s.text(5, 4, QStringLiteral("Sin Factura (Tickets / No deducible):"), st.summary);
    s.number(5, 5, count - withInvoice, st.summary);
    s.text(5, 6, QStringLiteral("Total Comprobado:"), st.summary);
    s.number(5, 7, fromCents(totalCents), st.summaryMoney);

    const char* const headers[] = {"No.",
                                   "Fecha Consumo (App)",
                                   "Día de Viaje",
                                   "Categoría Kovalta",
                                   "Rubro / Subcategoría",
                                   "Concepto / Descripción",
                                   "Proveedor / Razón Social",
                                   "Folio Fiscal (UUID del SAT)",
                                   "Tipo de Comprobante",
                                   "Archivo PDF",
                                   "Archivo XML",
                                   "Total ($ MXN)"};
    // These 12 columns match the headers list and the widths below.
    for (int c = 0; c < 12; ++c) s.text(7, c, QString::fromUtf8(headers[c]), st.tableHeader);

    int row = 8;
    for (const Expense& e : in.expenses) {
        const bool invoiced = isFilled(e.uuidFactura());
        // Data starts at row 8, so row - 7 numbers the expenses from 1.
        s.number(row, 0, row - 7, st.centred);
        s.text(row, 1, formatDate(e.fecha()), st.centred);
        // Uses the same clamped day index as the settlement sheet, so an expense outside the trip
        // shows as Día 1 or the last column's number.
        s.text(row, 2, QStringLiteral("Día %1").arg(days.indexOf(e.fecha().date()) + 1), st.centred);
        s.text(row, 3, e.categoria());
        s.text(row, 4, ExcelExportService::_normalizeRubro(e, ExcelExportService::_normalizeCategory(e)));
        s.text(row, 5, e.descripcion().value_or(QString()));
        s.text(row, 6, e.proveedor());
        s.text(row, 7, e.uuidFactura().value_or(QStringLiteral("(Sin Folio Fiscal)")));
        s.text(row, 8, invoiced ? QStringLiteral("Factura Digital (CFDI)") : QStringLiteral("Nota / Ticket"));
        s.text(row, 9, fileNameOf(e.rutaArchivoPdf()));
        s.text(row, 10, fileNameOf(e.rutaArchivoXml()));
        // The amount is written as stored, while the cached total comes from cents.
        s.number(row, 11, e.monto(), st.amount);
        ++row;
    }
    // The total sits one blank row below the data, which fills rows 8 to count + 7.
    s.text(count + 9, 10, QStringLiteral("TOTAL GENERAL:"), st.verifiedLabel);
    // With no expenses there is no range to sum, so a plain zero is written.
    if (count > 0)
        s.formula(count + 9, 11, QStringLiteral("SUM(L8:L%1)").arg(count + 7), fromCents(totalCents), st.verifiedTotal);
    else
        s.number(count + 9, 11, 0, st.verifiedTotal);

    const double widths[] = {6, 20, 14, 18, 22, 30, 28, 38, 22, 25, 25, 16};
    for (int c = 0; c < 12; ++c) s.width(c, widths[c]);
    // One page wide, as tall as needed, repeating the table heading row.
    s.printLike(1, 0, 7, 7, 0);
}

void writeDeductibilitySheet(lxw_workbook* book, const Styles& st, const ExcelReportInput& in) {
    Sheet s(book, QStringLiteral("Deducibilidad"));
    const Trip& trip = in.trip;
    // Called only when writeExcelReport has a deductibility result, so the pointer is set.
    const TripDeductibility& d = *in.deductibility;
    s.text(1, 0, QStringLiteral("DEDUCIBILIDAD DE GASTOS DE VIAJE - %1").arg(trip.nombre()), st.auditTitle);
    s.text(2, 0,
           QStringLiteral("Destino: %1 | Dentro de 50 km del establecimiento: %2 | Período: %3 al %4")
               .arg(trip.ambito().label(), trip.dentro50km() ? QStringLiteral("Sí") : QStringLiteral("No"),
                    formatDate(trip.fechaInicio()), formatDate(trip.fechaFin())),
           st.auditSubtitle);
    s.text(4, 0, QStringLiteral("RESUMEN:"), st.label);
    s.text(5, 0, QStringLiteral("Total:"), st.summary);
    s.number(5, 1, fromCents(d.totalCents), st.summaryMoney);
    s.text(5, 2, QStringLiteral("Deducible:"), st.summary);
    s.number(5, 3, fromCents(d.deducibleCents), st.summaryMoney);
    s.text(5, 4, QStringLiteral("No deducible:"), st.summary);
    s.number(5, 5, fromCents(d.noDeducibleCents), st.summaryMoney);

    s.text(7, 0, QStringLiteral("TOPES DIARIOS:"), st.label);
    const char* const dayHeaders[] = {"Fecha", "Concepto", "Gastado", "Tope diario", "Deducible", "Excedente"};
    for (int c = 0; c < 6; ++c) s.text(8, c, QString::fromUtf8(dayHeaders[c]), st.tableHeader);
    int row = 9;
    // One row per day-and-rule group, in the order calculate produced them.
    for (const DailyCapUse& use : d.days) {
        s.text(row, 0, formatDate(use.day), st.centred);
        s.text(row, 1, use.rule);
        s.number(row, 2, fromCents(use.spentCents), st.amount);
        s.number(row, 3, fromCents(use.capCents), st.amount);
        s.number(row, 4, fromCents(use.deducibleCents), st.amount);
        s.number(row, 5, fromCents(use.excessCents), st.amount);
        ++row;
    }

    // One blank row separates the cap table from the detail.
    const int header = row + 1;
    s.text(header, 0, QStringLiteral("DETALLE POR GASTO:"), st.label);
    const char* const headers[] = {"ID_Gasto",      "Fecha",     "Proveedor",    "Categoría", "Monto",
                                   "Forma de pago", "Deducible", "No deducible", "Motivos"};
    for (int c = 0; c < 9; ++c) s.text(header + 1, c, QString::fromUtf8(headers[c]), st.tableHeader);
    row = header + 2;
    const int first = row;
    // Pairs rows by index, which works because calculate keeps the input order; stopping at the
    // shorter list keeps both lookups in range.
    for (int i = 0; i < in.expenses.size() && i < static_cast<int>(d.expenses.size()); ++i) {
        const Expense& e = in.expenses[i];
        const ExpenseDeductibility& x = d.expenses[static_cast<size_t>(i)];
        s.text(row, 0, e.id());
        s.text(row, 1, formatDate(e.fecha()), st.centred);
        s.text(row, 2, e.proveedor());
        s.text(row, 3, e.categoria());
        s.number(row, 4, fromCents(x.montoCents), st.amount);
        s.text(row, 5, e.formaPago().label());
        s.number(row, 6, fromCents(x.deducibleCents), st.amount);
        s.number(row, 7, fromCents(x.noDeducibleCents), st.amount);
        // All reasons of one expense share a cell, separated by bars.
        s.text(row, 8, x.motivos.join(QStringLiteral(" | ")));
        ++row;
    }
    s.text(row, 3, QStringLiteral("TOTAL:"), st.verifiedLabel);
    // row is captured by reference, so totals land on the row after the last detail: with details
    // in rows 14 to 16, column 4 gets SUM(E14:E16) on row 17. Without details, a plain zero is
    // written.
    const auto total = [&](int column, std::int64_t cents) {
        if (row > first)
            s.formula(row, column, QStringLiteral("SUM(%1%2:%1%3)").arg(col(column)).arg(first).arg(row - 1),
                      fromCents(cents), st.verifiedTotal);
        else
            s.number(row, column, 0, st.verifiedTotal);
    };
    total(4, d.totalCents);
    total(6, d.deducibleCents);
    total(7, d.noDeducibleCents);

    const double widths[] = {16, 14, 30, 16, 14, 20, 14, 14, 60};
    for (int c = 0; c < 9; ++c) s.width(c, widths[c]);
    // Repeats the detail heading row on every printed page.
    s.printLike(1, 0, header + 1, header + 1, 0);
}

}  // namespace

bool writeExcelReport(const QString& path, const ExcelReportInput& input) {
    const QByteArray file = pathForCLibrary(path);
    lxw_workbook* book = workbook_new(file.constData());
    // If the workbook cannot be created, nothing is written and failure is reported.
    if (!book) return false;
    const Styles styles(book);
    writeSettlementSheet(book, styles, input);
    writeReconciliationSheet(book, styles, input);
    // The third sheet exists only when a deductibility result is given.
    if (input.deductibility) writeDeductibilitySheet(book, styles, input);
    // The file is saved only here; the result is true just when closing succeeds.
    return workbook_close(book) == LXW_NO_ERROR;
}

}  // namespace kovalta
