/*
 * Lets an administrator view and edit the company's dated deductibility caps as a table, one row
 * per date from which a set of caps applies. rowsOf turns a rule table into strings for _show, and
 * parseRows turns _typedRows' strings back into a table, throwing ArgumentError at the first bad
 * cell. refresh loads the table from the repository; save parses it, sends it and shows the
 * server's answer; _say sets both banners at once. The column order is fixed by kCaps and must
 * match capsOf and the field assignments in parseRows.
 */
#include "features/company/presentation/widgets/deductibility_rules_card.h"

#include "core/common/dates.h"
#include "core/common/errors.h"
#include "core/common/money.h"
#include "core/platform/platform.h"
#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "features/company/data/repositories/company_repository.h"
#include "features/company/presentation/widgets/company_card_parts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>
#include <iterator>

namespace kovalta {

namespace {

// The columns after the date, as the table heads them.
struct CapColumn {
    const char* heading;
    // True for the two lodging columns: a blank cell there means no cap and stays an empty
    // optional. Blanks in the other columns are refused.
    bool blankIsNoCap;
};

constexpr CapColumn kCaps[] = {
    {"Alimentos\nnacional", false},  {"Alimentos\nextranjero", false}, {"Hospedaje\nnacional", true},
    {"Hospedaje\nextranjero", true}, {"Renta de\nautomóvil", false},   {"Efectivo\nhasta", false},
};
// The date column plus one column per cap, so 7 in all.
constexpr int kColumns = 1 + static_cast<int>(std::size(kCaps));

using Cap = std::optional<std::int64_t>;

std::array<Cap, std::size(kCaps)> capsOf(const DeductibilityRules& r) {
    return {r.alimentosNacional,   r.alimentosExtranjero, r.hospedajeNacional,
            r.hospedajeExtranjero, r.rentaAuto,           r.pagoEfectivoMaximo};
}

QString plainAmount(const Cap& cents) { return cents ? formatPlainCents(*cents) : QString(); }

QString headingOf(int column) {
    return column == 0 ? QStringLiteral("Vigente desde") : QString::fromUtf8(kCaps[column - 1].heading);
}

}  // namespace

DeductibilityRuleTable DeductibilityRulesCard::parseRows(const QList<QStringList>& rows) {
    // Matches one or more digits with an optional dot and one or two decimals. "750", "3850.5" and
    // "3850.00" pass; "3,850", "-1", ".5" and "1.234" are refused.
    static const QRegularExpression amount(QStringLiteral(R"(^\d+(\.\d{1,2})?$)"));
    std::vector<DeductibilityRules> versions;
    QSet<QDate> dates;
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        // Reports the 1-based row and the column heading, with its line break turned into a space,
        // as "Fila 2, «Hospedaje nacional»: …". Throwing ends the parse, so only the first problem
        // is shown.
        const auto refuse = [&](int column, const QString& why) {
            throw ArgumentError(
                QStringLiteral("Fila %1, «%2»: %3").arg(r + 1).arg(headingOf(column).replace(u'\n', u' '), why));
        };
        DeductibilityRules rules;
        rules.vigenteDesde = QDate::fromString(row.value(0).trimmed(), Qt::ISODate);
        if (!rules.vigenteDesde.isValid()) refuse(0, QStringLiteral("escribe la fecha como AAAA-MM-DD."));
        // Two rows may not share a start date; the later row is refused.
        if (dates.contains(rules.vigenteDesde)) refuse(0, QStringLiteral("ya hay otra vigencia con esa fecha."));
        dates.insert(rules.vigenteDesde);
        std::array<Cap, std::size(kCaps)> caps;
        for (size_t c = 0; c < std::size(kCaps); ++c) {
            const QString text = row.value(static_cast<int>(c) + 1).trimmed();
            // Only the lodging columns may be skipped when blank. An empty cell elsewhere fails
            // the pattern below and is refused.
            if (text.isEmpty() && kCaps[c].blankIsNoCap) continue;
            // Amounts above kLargestAmount are also refused, with the same message as a malformed
            // amount.
            if (!amount.match(text).hasMatch() || text.toDouble() > kLargestAmount)
                refuse(static_cast<int>(c) + 1, kCaps[c].blankIsNoCap
                                                    ? QStringLiteral("escribe un importe como 3850.00, o déjalo "
                                                                     "vacío si no tiene tope.")
                                                    : QStringLiteral("escribe un importe como 750.00."));
            caps[c] = toCents(text.toDouble());
        }
        // Dereferencing is valid here because the loop has either filled these four caps or
        // thrown.
        rules.alimentosNacional = *caps[0];
        rules.alimentosExtranjero = *caps[1];
        rules.hospedajeNacional = caps[2];
        rules.hospedajeExtranjero = caps[3];
        rules.rentaAuto = *caps[4];
        rules.pagoEfectivoMaximo = *caps[5];
        versions.push_back(rules);
    }
    return DeductibilityRuleTable(std::move(versions));
}

QList<QStringList> DeductibilityRulesCard::rowsOf(const DeductibilityRuleTable& table) {
    QList<QStringList> rows;
    for (const DeductibilityRules& r : table.versions()) {
        QStringList row{formatDate(r.vigenteDesde)};
        for (const Cap& cap : capsOf(r)) row << plainAmount(cap);
        rows << row;
    }
    return rows;
}

DeductibilityRulesCard::DeductibilityRulesCard(CompanyRepository* repository, int maxWidth, QWidget* parent)
    : QFrame(parent), _repository(repository) {
    const auto& c = AppTheme::current().scheme();
    setObjectName(QStringLiteral("deductibility_rules_card"));
    setProperty("role", QStringLiteral("card"));
    setMaximumWidth(maxWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(12);
    addCardHeading(
        column, this, QStringLiteral("account_balance"), QStringLiteral("Reglas de deducibilidad"),
        QStringLiteral("Topes diarios y pagos en efectivo de la LISR (art. 28 fr. V y art. 27 fr. III), en pesos. "
                       "Cada viaje usa las reglas vigentes en su fecha de inicio. Hospedaje vacío: sin tope."));

    _error = newMessageBanner(QStringLiteral("error"), QStringLiteral("deductibility_rules_error_banner"), this);
    _success = newMessageBanner(QStringLiteral("success"), QStringLiteral("deductibility_rules_success_banner"), this);
    column->addWidget(_error);
    column->addWidget(_success);

    _table = new QTableWidget(0, kColumns, this);
    _table->setObjectName(QStringLiteral("deductibility_rules_table"));
    _table->setAccessibleName(QStringLiteral("Reglas de deducibilidad"));
    QStringList headings;
    for (int col = 0; col < kColumns; ++col) headings << headingOf(col);
    _table->setHorizontalHeaderLabels(headings);
    _table->horizontalHeader()->setAccessibleName(QStringLiteral("Columnas"));
    _table->verticalHeader()->hide();
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    _table->setMinimumHeight(160);
    column->addWidget(_table);

    auto* actions = new QHBoxLayout();
    auto* add = new QPushButton(QStringLiteral("Agregar vigencia"), this);
    add->setObjectName(QStringLiteral("add_deductibility_rules_button"));
    add->setProperty("variant", QStringLiteral("text"));
    add->setIcon(MaterialIcons::icon(QStringLiteral("add"), c.primary, 18));
    connect(add, &QPushButton::clicked, this, [this] {
        // A new date starts from the latest caps: usually only one of them changes.
        const QList<QStringList> rows = _typedRows();
        // With an empty table, the new row starts from the first row of a default-constructed
        // table, which must therefore hold at least one version. Otherwise it copies the last row
        // as typed, whether valid or not.
        QStringList row = rows.isEmpty() ? rowsOf(DeductibilityRuleTable()).first() : rows.last();
        // The copy gets today's date from platform::now.
        row[0] = formatDate(platform::now().date());
        const int at = _table->rowCount();
        _table->insertRow(at);
        for (int col = 0; col < kColumns; ++col) _table->setItem(at, col, new QTableWidgetItem(row.value(col)));
        // Selecting the new row means "Quitar vigencia" acts on it straight away.
        _table->setCurrentCell(at, 0);
    });
    auto* remove = new QPushButton(QStringLiteral("Quitar vigencia"), this);
    remove->setObjectName(QStringLiteral("remove_deductibility_rules_button"));
    remove->setProperty("variant", QStringLiteral("text"));
    remove->setIcon(MaterialIcons::icon(QStringLiteral("delete"), c.error, 18));
    connect(remove, &QPushButton::clicked, this, [this] {
        // currentRow is -1 when nothing is selected, so nothing is removed.
        if (_table->currentRow() >= 0) _table->removeRow(_table->currentRow());
    });
    _save = new QPushButton(QStringLiteral("Guardar reglas"), this);
    _save->setObjectName(QStringLiteral("save_deductibility_rules_button"));
    _save->setProperty("variant", QStringLiteral("filled"));
    _save->setIcon(MaterialIcons::icon(QStringLiteral("save"), c.onPrimary, 18));
    connect(_save, &QPushButton::clicked, this, [this] { save(); });
    actions->addWidget(add);
    actions->addWidget(remove);
    actions->addStretch();
    actions->addWidget(_save);
    column->addLayout(actions);
}

void DeductibilityRulesCard::_show(const DeductibilityRuleTable& table) {
    const QList<QStringList> rows = rowsOf(table);
    // setRowCount drops any rows beyond the new count, and then every cell is replaced, so
    // anything typed is discarded.
    _table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int col = 0; col < kColumns; ++col) _table->setItem(r, col, new QTableWidgetItem(rows[r].value(col)));
}

QList<QStringList> DeductibilityRulesCard::_typedRows() const {
    QList<QStringList> rows;
    for (int r = 0; r < _table->rowCount(); ++r) {
        QStringList row;
        // Cells that were never given an item read as empty strings, which parseRows treats as
        // blank.
        for (int col = 0; col < kColumns; ++col)
            row << (_table->item(r, col) ? _table->item(r, col)->text() : QString());
        rows << row;
    }
    return rows;
}

void DeductibilityRulesCard::_say(const QString& error, const QString& success) {
    _error->setText(error);
    _error->setVisible(!error.isEmpty());
    _success->setText(success);
    _success->setVisible(!success.isEmpty());
}

QCoro::Task<> DeductibilityRulesCard::refresh() {
    QPointer self(this);
    std::optional<DeductibilityRuleTable> loaded;
    QString failure;
    try {
        loaded = co_await _repository->getDeductibilityRules();
    } catch (const std::exception& e) {
        // On failure the table keeps whatever it showed before, and only the error banner appears.
        failure = QStringLiteral("No se pudieron cargar las reglas de deducibilidad: ") + errorText(e);
    }
    if (!self) co_return;
    if (loaded) _show(*loaded);
    // Always called, so a successful load clears an earlier error and any success message.
    _say(failure, {});
}

QCoro::Task<> DeductibilityRulesCard::save() {
    if (_isSaving) co_return;
    DeductibilityRuleTable typed;
    try {
        // Parse errors are shown without sending anything. The save button stays enabled so the
        // user can correct the cell and try again.
        typed = parseRows(_typedRows());
    } catch (const ArgumentError& e) {
        _say(e.message(), {});
        co_return;
    }
    QPointer self(this);
    _isSaving = true;
    _save->setEnabled(false);
    // Both banners are cleared while the request runs.
    _say({}, {});
    std::optional<DeductibilityRuleTable> saved;
    QString failure;
    try {
        saved = co_await _repository->updateDeductibilityRules(typed);
    } catch (const std::exception& e) {
        failure = QStringLiteral("No se pudieron guardar las reglas: ") + errorText(e);
    }
    if (!self) co_return;
    _isSaving = false;
    _save->setEnabled(true);
    // On success the table shows the server's version of the rules. On failure the typed rows
    // stay, so the user's edits are not lost.
    if (saved) _show(*saved);
    _say(failure, saved ? QStringLiteral("Las reglas de deducibilidad se actualizaron.") : QString());
}

}  // namespace kovalta
