#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kovalta {

namespace fields {
template <class Record>
class FieldTable;
}

// What the SAT last said of an invoice, as the company server checked it. The
// value's name is its wire text.
class SatState {
public:
    enum Value { sinVerificar, vigente, cancelado, noEncontrado, noVerificable, errorConsulta };

    constexpr SatState(Value value = sinVerificar) : _value(value) {}
    constexpr operator Value() const { return _value; }

    // None and unknown words (a newer server's) read as not yet checked.
    static SatState fromString(const std::optional<QString>& text);

    QString name() const;
    // How screens show it ("No encontrado").
    QString displayName() const;
    // Not deductible: closing the trip asks the closer to acknowledge it.
    bool isInvalidInvoice() const { return _value == cancelado || _value == noEncontrado; }

private:
    Value _value;
};

// "1 CFDI cancelado", "3 CFDI cancelados".
QString cancelledInvoicesText(int count);

// The server's answer kept with an expense; the SAT's own texts as it sent them.
struct SatStatus {
    SatState estado{};
    std::optional<QString> codigoEstatus{};
    std::optional<QString> esCancelable{};
    std::optional<QString> estatusCancelacion{};
    std::optional<QString> validacionEfos{};
    std::optional<QDateTime> verificadoEn{};

    // The SAT answers 200 or 201 for an issuer that is not on its list of
    // simulated-operation issuers; any other answer names one that is.
    bool issuerOnEfosList() const;

    static const fields::FieldTable<SatStatus>& fieldTable();

    bool operator==(const SatStatus&) const = default;
};

}  // namespace kovalta
