/*
 * Maps payment methods to and from their wire words, screen labels and the SAT's codes. One table
 * in enum order serves both the lookups by value in entryOf and the word search in parseExact.
 */
#include "records/forma_pago.h"

namespace kovalta {

namespace {

struct Entry {
    FormaPago::Value value;
    const char* name;
    const char* label;
};

// Kept in the order of the Value enum: entryOf indexes this table by the enumerator's number, so
// reordering either one returns the wrong words.
constexpr std::array<Entry, 8> kEntries = {{
    {FormaPago::efectivo, "efectivo", "Efectivo"},
    {FormaPago::tarjeta_credito, "tarjeta_credito", "Tarjeta de crédito"},
    {FormaPago::tarjeta_debito, "tarjeta_debito", "Tarjeta de débito"},
    {FormaPago::transferencia, "transferencia", "Transferencia"},
    {FormaPago::cheque, "cheque", "Cheque nominativo"},
    {FormaPago::monedero, "monedero", "Monedero electrónico"},
    {FormaPago::otro, "otro", "Otro"},
    {FormaPago::sin_especificar, "sin_especificar", "Sin especificar"},
}};

const Entry& entryOf(FormaPago::Value value) { return kEntries[static_cast<size_t>(value)]; }

}  // namespace

FormaPago FormaPago::fromString(const std::optional<QString>& text) {
    if (!text) return sin_especificar;
    // The text is normalized before the exact match: " Tarjeta_Debito " reads as tarjeta_debito,
    // while "tarjeta débito" is unknown and reads as sin_especificar.
    return parseExact(text->trimmed().toLower()).value_or(sin_especificar);
}

std::optional<FormaPago> FormaPago::parseExact(const QString& text) {
    for (const Entry& entry : kEntries)
        if (text == QLatin1String(entry.name)) return entry.value;
    return std::nullopt;
}

FormaPago FormaPago::fromSatCode(const QString& code) {
    const QString c = code.trimmed();
    if (c.isEmpty() || c == u"99") return sin_especificar;
    if (c == u"01") return efectivo;
    if (c == u"02") return cheque;
    if (c == u"03") return transferencia;
    if (c == u"04") return tarjeta_credito;
    if (c == u"05") return monedero;
    if (c == u"28") return tarjeta_debito;
    // Any code not listed above, such as "12", reads as otro, not sin_especificar.
    return otro;
}

QString FormaPago::name() const { return QString::fromLatin1(entryOf(_value).name); }

QString FormaPago::label() const { return QString::fromUtf8(entryOf(_value).label); }

}  // namespace kovalta
