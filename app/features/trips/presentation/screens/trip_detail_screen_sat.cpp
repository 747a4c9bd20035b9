// The check of the trip's invoices with the SAT, from the trip detail screen.

#include "features/trips/presentation/screens/trip_detail_screen.h"

#include "core/common/errors.h"
#include "core/widgets/snack_bar.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "features/expenses/domain/models/sat_check_progress.h"
#include "features/expenses/presentation/widgets/sat_check_button.h"
#include "features/expenses/presentation/widgets/trip_expenses_card.h"

#include <QCoroTimer>
#include <QPointer>

#include <algorithm>

namespace kovalta {

QCoro::Task<> TripDetailScreen::_verifyCfdiWithSat() {
    // Only one check runs at a time; a second call while one is running returns at once.
    const auto running = _satCheckFlow.tryStart();
    if (!running) co_return;
    QPointer self(this);
    // Built from the expenses as they were before the request; answered() later reads each
    // reloaded list against it.
    const SatCheckProgress progress(_expenses);
    int queued = 0;
    std::optional<QString> failure;
    try {
        queued = co_await _expensesRepository->requestSatCheck(_currentTrip.id());
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self) co_return;
    if (failure) {
        _showMessage(QStringLiteral("Error al verificar CFDI ante el SAT: ") + *failure);
        co_return;
    }
    // Zero queued means the server has no XML for any invoice of the trip, so there is nothing to
    // wait for.
    if (queued < 1) {
        _showMessage(
            QStringLiteral("El servidor no tiene el XML de ningún CFDI de este viaje: no hay comprobantes que "
                           "verificar ante el SAT."));
        co_return;
    }
    // The server answers one invoice at a time; the tiles show each answer as it comes.
    int answered = 0;
    // A steady clock measures the patience, so changes to the wall clock neither shorten nor
    // lengthen the wait.
    auto lastAnswer = std::chrono::steady_clock::now();
    _card->satCheck()->setProgress(SatCheckCount{0, queued});
    // Each round sleeps for the interval, reloads quietly and counts the answers. The clock
    // restarts only when the count changes; with the defaults of 2000 and 30000 ms, about fifteen
    // rounds without a new answer stop the wait.
    while (answered < queued) {
        co_await QCoro::sleepFor(_satCheckPace.interval);
        if (!self) co_return;
        co_await _reload(true);
        if (!self) co_return;
        const int now = progress.answered(_expenses);
        if (now != answered) {
            answered = now;
            lastAnswer = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - lastAnswer >= _satCheckPace.patience) {
            break;
        }
        // The button shows the count after every round, including the rounds with no change.
        _card->satCheck()->setProgress(SatCheckCount{answered, queued});
    }
    // Clearing the progress returns the SAT button to its normal state before the outcome is
    // shown.
    _card->satCheck()->setProgress(std::nullopt);
    _showSatCheckOutcome(answered, queued);
}

void TripDetailScreen::_showSatCheckOutcome(int answered, int queued) {
    // A stop before every answer came in shows how many did, for six seconds; the server keeps
    // checking the rest.
    if (answered < queued) {
        _showMessage(QStringLiteral("El SAT respondió por %1 de %2 CFDI. El servidor seguirá consultando los demás; "
                                    "actualiza la lista más tarde para ver su estado.")
                         .arg(answered)
                         .arg(queued),
                     6000);
        return;
    }
    // Counts only expenses with a CFDI whose SAT state is an invalid invoice, read from the last
    // reloaded list.
    const auto invalid = std::count_if(_expenses.cbegin(), _expenses.cend(), [](const Expense& e) {
        return e.hasCfdi() && e.sat().estado.isInvalidInvoice();
    });
    if (invalid > 0)
        SnackBar::show(
            this,
            QStringLiteral("Verificación ante el SAT terminada: %1 CFDI cancelados o no encontrados.").arg(invalid),
            {.durationMs = 6000, .tone = SnackTone::error});
    else
        SnackBar::show(this, QStringLiteral("Verificación ante el SAT terminada."), {.tone = SnackTone::success});
}

}  // namespace kovalta
