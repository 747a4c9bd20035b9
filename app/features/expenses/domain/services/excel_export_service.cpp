/*
 * Turns a trip's expenses into the allowance workbook, and supplies the classification and layout
 * helpers the workbook writer uses. generateExcelBytes has writeExcelReport write into a temporary
 * folder, then reads the file back. exportExcelToFile writes those bytes to the chosen path in a
 * single commit. _normalizeCategory and _normalizeRubro place each expense in a form section and
 * row, ReportDays maps dates to day columns, and ReportAggregation sums cents per section, row and
 * column.
 */
#include "features/expenses/domain/services/excel_export_service.h"

#include "core/common/dates.h"
#include "core/common/errors.h"
#include "core/common/file_names.h"
#include "core/platform/platform.h"
#include "features/expenses/domain/services/excel_report_layout.h"
#include "features/expenses/domain/services/excel_report_workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <initializer_list>

namespace kovalta {

namespace {

// Case-sensitive substring test; callers lower- or upper-case the text first, so each word list is
// written in that same case.
bool containsAny(const QString& text, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return text.contains(QLatin1String(w)); });
}

QString lowerTrimmed(const std::optional<QString>& text) { return text ? text->trimmed().toLower() : QString(); }

}  // namespace

// Built on first call; each entry is key, title, default row and fixed rows. Only food has fixed
// rows, so its three rows print in that order whenever food has spending.
const QList<ExportCategorySection>& ExportCategorySection::all() {
    static const QList<ExportCategorySection> sections{
        {QStringLiteral("alimentos"),
         QStringLiteral("COMIDAS:"),
         QStringLiteral("DESAYUNO"),
         {QStringLiteral("DESAYUNO"), QStringLiteral("COMIDA"), QStringLiteral("CENA")}},
        {QStringLiteral("hospedaje"), QStringLiteral("HOSPEDAJE:"), QStringLiteral("HOTEL"), {}},
        {QStringLiteral("combustible"), QStringLiteral("Gasolina"), QStringLiteral("IDA Y REGRESO"), {}},
        {QStringLiteral("transporte"), QStringLiteral("Casetas"), QStringLiteral("CASETA IDA"), {}},
        {QStringLiteral("otros"), QStringLiteral("Otros"), QStringLiteral("EMERGENCIA"), {}},
    };
    return sections;
}

// An unset or blank variable keeps the matching default.
ExcelReportSettings ExcelReportSettings::fromEnvironment() {
    ExcelReportSettings settings;
    const QString company = qEnvironmentVariable(kCompanyVariable).trimmed();
    const QString authorizer = qEnvironmentVariable(kAuthorizerVariable).trimmed();
    if (!company.isEmpty()) settings.companyName = company;
    if (!authorizer.isEmpty()) settings.authorizerName = authorizer;
    return settings;
}

ExcelExportService::ExcelExportService(ExcelReportSettings settings) : _settings(std::move(settings)) {}

QByteArray ExcelExportService::generateExcelBytes(const QList<Expense>& expenses, const Trip& trip,
                                                  const ReportTraveller& traveller,
                                                  const TripDeductibility* deductibility) const {
    // The workbook writer only writes files.
    QTemporaryDir folder;
    // Every failure answers an empty array, which is how callers detect it.
    if (!folder.isValid()) return {};
    const QString path = folder.filePath(QStringLiteral("reporte.xlsx"));
    if (!writeExcelReport(path, {expenses, trip, traveller, _settings, platform::now().date(), deductibility}))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QString ExcelExportService::exportExcelToFile(const QList<Expense>& expenses, const QString& path, const Trip& trip,
                                              const ReportTraveller& traveller,
                                              const TripDeductibility* deductibility) const {
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) throw FileSystemError(QStringLiteral("No se pudo crear la carpeta"), folder);
    const QByteArray bytes = generateExcelBytes(expenses, trip, traveller, deductibility);
    // An empty file would open as a broken workbook.
    if (bytes.isEmpty()) throw GenericException(QStringLiteral("No se pudo generar el libro de Excel del reporte."));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file at path untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileSystemError(QStringLiteral("No se pudo escribir el archivo: %1").arg(file.errorString()), path);
    return path;
}

QString ExcelExportService::generateExcelFileName(const Trip& trip) {
    // Reserved file-name characters are replaced and whitespace runs become underscores before the
    // name enters the pattern.
    const QString name = underscoreWhitespaceRuns(replaceReservedFileNameChars(trip.nombre().trimmed()));
    return QStringLiteral("reporte_%1_%2_al_%3.xlsx")
        .arg(name, formatDate(trip.fechaInicio()), formatDate(trip.fechaFin()));
}

// Bijective base 26 on the 1-based column: for index 27, n=28 yields B, then n=1 yields A, giving
// AB. A negative index gives an empty string.
QString ExcelExportService::_colLetter(int index) {
    QString letters;
    for (int n = index + 1; n > 0; n = (n - 1) / 26) letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

// The tests run in a fixed order and the first match wins: transport, fuel, lodging, food. A food
// expense described as "comida en caseta" is therefore filed under transporte.
QString ExcelExportService::_normalizeCategory(const Expense& expense) {
    const QString cat = expense.categoria().trimmed().toLower();
    const QString sub = expense.subcategoria() ? expense.subcategoria()->trimmed().toUpper() : QString();
    const QString desc = lowerTrimmed(expense.descripcion());
    const QString prov = expense.proveedor().trimmed().toLower();

    if (sub.contains(u"CASETA") || cat == u"transporte" || desc.contains(u"caseta") ||
        containsAny(prov, {"caseta", "autopista", "peaje", "concesionaria"}))
        return QStringLiteral("transporte");
    if (cat == u"combustible" || sub.contains(u"IDA Y REGRESO") || containsAny(desc, {"gasolina", "combustible"}) ||
        containsAny(prov, {"pemex", "oxxo gas", "hidrosina"}))
        return QStringLiteral("combustible");
    if (cat == u"hospedaje" || containsAny(sub, {"HOTEL", "HOSPEDAJE"}) || containsAny(desc, {"hotel", "hospedaje"}) ||
        prov.contains(u"hotel"))
        return QStringLiteral("hospedaje");
    if (cat == u"alimentos" || containsAny(sub, {"DESAYUNO", "COMIDA", "CENA"}) ||
        containsAny(desc, {"alimento", "comida", "desayuno", "cena", "restaurante"}))
        return QStringLiteral("alimentos");
    return QStringLiteral("otros");
}

// A non-blank subcategory names the row in any section, upper-cased; the rules below apply only
// without one.
QString ExcelExportService::_normalizeRubro(const Expense& expense, const QString& sectionKey) {
    const QString sub = expense.subcategoria() ? expense.subcategoria()->trimmed() : QString();
    if (!sub.isEmpty()) return sub.toUpper();
    const QString desc = lowerTrimmed(expense.descripcion());
    const QString prov = expense.proveedor().trimmed().toLower();
    if (sectionKey == u"alimentos") {
        // The stem also catches spellings other than DESAYUNO.
        if (desc.contains(u"desayun")) return QStringLiteral("DESAYUNO");
        if (desc.contains(u"cena")) return QStringLiteral("CENA");
        return QStringLiteral("COMIDA");
    }
    if (sectionKey == u"hospedaje") return QStringLiteral("HOTEL");
    if (sectionKey == u"combustible") return QStringLiteral("IDA Y REGRESO");
    if (sectionKey == u"transporte")
        return desc.contains(u"regreso") || prov.contains(u"regreso") ? QStringLiteral("CASETA REGRESO")
                                                                      : QStringLiteral("CASETA IDA");
    // Other expenses use their own description as the row, so each distinct description becomes
    // its own row.
    return desc.isEmpty() ? QStringLiteral("EMERGENCIA") : expense.descripcion()->trimmed().toUpper();
}

// An end two days after the start gives 3 trip days and 6 columns. An end before the start makes
// daysTo negative, and the max turns it into one day.
ReportDays ReportDays::between(QDate start, QDate end) {
    ReportDays days;
    days.start = start;
    days.tripDays = std::max<qint64>(start.daysTo(end) + 1, 1);
    days.columns = std::max(days.tripDays, kMinimumColumns);
    return days;
}

// The clamp uses the column count, not the trip length: on a 2-day trip, an expense 4 days after
// the start lands in column 5, which carries no date.
int ReportDays::indexOf(QDate day) const {
    return static_cast<int>(std::clamp<qint64>(start.daysTo(day), 0, columns - 1));
}

// A row's first appearance fixes its place in order and creates it with a zero per day column;
// dayIndex must be below that count. Every amount also adds to the overall total.
void ReportAggregation::add(const QString& sectionKey, const QString& rubro, int dayIndex, std::int64_t cents) {
    Section& section = _sections[sectionKey];
    auto row = section.rows.find(rubro);
    if (row == section.rows.end()) {
        section.order << rubro;
        row = section.rows.insert(rubro, QList<std::int64_t>(_dayColumns, 0));
    }
    (*row)[dayIndex] += cents;
    _totalCents += cents;
}

QList<ReportAggregation::Row> ReportAggregation::rowsFor(const ExportCategorySection& section) const {
    const auto found = _sections.constFind(section.sectionKey);
    // Only an amount above zero counts as spending here.
    const bool hasPositive =
        found != _sections.constEnd() && std::any_of(found->rows.begin(), found->rows.end(), [](const auto& days) {
            return std::any_of(days.begin(), days.end(), [](std::int64_t c) { return c > 0; });
        });
    // A section with only zero or negative amounts keeps just the default row, filled with zeros.
    if (!hasPositive) return {Row{section.defaultRubro, QList<std::int64_t>(_dayColumns, 0)}};

    // Fixed rows print even without amounts, as zeros; the other rows follow once each, in
    // first-seen order.
    QStringList names = section.fixedRubros;
    QSet<QString> listed(names.begin(), names.end());
    for (const QString& name : found->order)
        if (!listed.contains(name)) names << name;
    QList<Row> rows;
    rows.reserve(names.size());
    for (const QString& name : names) rows << Row{name, found->rows.value(name, QList<std::int64_t>(_dayColumns, 0))};
    return rows;
}

}  // namespace kovalta
