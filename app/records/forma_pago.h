#pragma once

#include <QString>

#include <array>
#include <optional>

namespace kovalta {

// How an expense was paid; the tax rules for cash differ. The value's name is its wire text.
class FormaPago {
public:
    enum Value { efectivo, tarjeta_credito, tarjeta_debito, transferencia, cheque, monedero, otro, sin_especificar };
    static constexpr std::array<Value, 8> all = {efectivo, tarjeta_credito, tarjeta_debito, transferencia,
                                                 cheque,   monedero,        otro,           sin_especificar};

    constexpr FormaPago(Value value = sin_especificar) : _value(value) {}
    constexpr operator Value() const { return _value; }

    // A known word in any case and spacing; anything else, and none, is sin_especificar.
    static FormaPago fromString(const std::optional<QString>& text);
    // Only the wire words, for whoever must refuse anything else.
    static std::optional<FormaPago> parseExact(const QString& text);
    // The SAT's c_FormaPago code of a CFDI (01 cash, 04 credit card, …); 99 "por definir" is sin_especificar.
    static FormaPago fromSatCode(const QString& code);

    QString name() const;
    // As the forms and reports show it.
    QString label() const;

private:
    Value _value;
};

}  // namespace kovalta
