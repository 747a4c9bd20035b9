/*
 * Gives each SAT state its wire word and screen name, reads the server's SAT answer for an expense
 * through a field table, and judges the issuer check. The lookups search one table by value, so
 * the order of its entries does not matter.
 */
#include "records/sat_status.h"

#include "core/common/field_table.h"

namespace kovalta {

namespace {

struct StateWords {
    SatState::Value value;
    const char* name;
    const char* displayName;
};

// noVerificable and errorConsulta share one screen text; only name() tells them apart.
constexpr StateWords kStates[] = {
    {SatState::sinVerificar, "sin_verificar", "Sin verificar"},
    {SatState::vigente, "vigente", "Vigente"},
    {SatState::cancelado, "cancelado", "Cancelado"},
    {SatState::noEncontrado, "no_encontrado", "No encontrado"},
    {SatState::noVerificable, "no_verificable", "No se pudo verificar"},
    {SatState::errorConsulta, "error_consulta", "No se pudo verificar"},
};

const StateWords& wordsOf(SatState::Value value) {
    for (const StateWords& words : kStates)
        if (words.value == value) return words;
    // Reached only for a value outside the table, which then gets the sinVerificar words.
    return kStates[0];
}

}  // namespace

SatState SatState::fromString(const std::optional<QString>& text) {
    if (!text) return sinVerificar;
    // The word is trimmed and lower-cased first, so " VIGENTE" reads as vigente.
    const QString word = text->trimmed().toLower();
    for (const StateWords& words : kStates)
        if (word == QLatin1String(words.name)) return words.value;
    return sinVerificar;
}

QString SatState::name() const { return QString::fromLatin1(wordsOf(_value).name); }

QString SatState::displayName() const { return QString::fromUtf8(wordsOf(_value).displayName); }

QString cancelledInvoicesText(int count) {
    return count == 1 ? QStringLiteral("1 CFDI cancelado") : QStringLiteral("%1 CFDI cancelados").arg(count);
}

bool SatStatus::issuerOnEfosList() const {
    if (!validacionEfos) return false;
    const QString answer = validacionEfos->trimmed();
    // An absent or blank answer counts as not listed, so an issuer without an answer is not
    // flagged; " 201 " trims to 201 and is not listed either.
    return !answer.isEmpty() && answer != u"200" && answer != u"201";
}

const fields::FieldTable<SatStatus>& SatStatus::fieldTable() {
    using namespace fields;
    using F = SatStatus;
    static const FieldTable<F> table{
        choice(&F::estado, {.server = {"estado"}}),
        optionalAnyText(&F::codigoEstatus, {.server = {"codigo_estatus"}}),
        optionalAnyText(&F::esCancelable, {.server = {"es_cancelable"}}),
        optionalAnyText(&F::estatusCancelacion, {.server = {"estatus_cancelacion"}}),
        optionalAnyText(&F::validacionEfos, {.server = {"validacion_efos"}}),
        optionalDate(&F::verificadoEn, {.server = {"verificado_en"}}),
    };
    return table;
}

}  // namespace kovalta
