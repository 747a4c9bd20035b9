#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace kovalta {

// An expense already recorded with an invoice's fiscal UUID, with the trip it
// belongs to named as the duplicate warning names it. The trip's names are
// absent when the answer came from this computer's copy or from a server that
// does not say them.
struct RecordedInvoice {
    QString expenseId{};
    QString viajeId{};
    std::optional<QString> viajeNombre{};
    std::optional<QString> viajeCodigo{};
    std::optional<QString> usuarioNombre{};
};

// The first expense recorded with each fiscal UUID, keyed by the UUID trimmed
// and in upper case; a UUID recorded nowhere has no entry.
struct RecordedInvoices {
    QHash<QString, RecordedInvoice> byUuid{};
    // False when the server could not be asked: only this computer's copy was searched.
    bool serverAnswered = true;
};

}  // namespace kovalta
