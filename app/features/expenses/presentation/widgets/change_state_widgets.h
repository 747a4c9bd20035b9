#pragma once

#include "features/expenses/domain/models/refused_change.h"

#include <QFrame>

#include <functional>

namespace kovalta {

class Badge;

// How a change of an expense that is not on the server yet is shown, wherever
// it is listed (the trip's expenses, the list of changes not sent).

inline const QString kRefusedChangeTitle = QStringLiteral("Rechazado por el servidor");

// The server's message, or a general one when it gave none.
QString refusalText(const RefusedChange& refusal);
// "Rechazado por el servidor", the message in its tooltip.
Badge* newRefusedBadge(const QString& expenseId, const RefusedChange& refusal, QWidget* parent);
// "Pendiente de sincronizar".
Badge* newPendingSyncBadge(const QString& expenseId, QWidget* parent);

// The server's message for a refused change and its two actions, "Reintentar"
// and "Descartar cambio"; an action without a handler is shown disabled.
class RefusedChangeBox : public QFrame {
    Q_OBJECT
public:
    RefusedChangeBox(const QString& expenseId, const RefusedChange& refusal, std::function<void()> onRetry,
                     std::function<void()> onDiscard, QWidget* parent = nullptr);
};

}  // namespace kovalta
