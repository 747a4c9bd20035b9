/*
 * Lists the local changes the server does not hold yet, grouped by trip and then by expense, and
 * lets the user send the waiting ones, act on refused ones or open a trip. refresh reads the
 * changes, loads cached names for deleted expenses, renders, and then looks up trips it cannot
 * name. Each render throws away the list widget and builds a new one. A load counter and a
 * QPointer are checked after awaits, so a closed dialog or an outdated load drops its results.
 * show passes the dialog and its tripToOpen getter to openForAnswer, and the "Abrir viaje" buttons
 * set that trip before accepting.
 */
#include "features/trips/presentation/dialogs/pending_changes_dialog.h"

#include "core/common/errors.h"
#include "core/common/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/badge.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/snack_bar.h"
#include "features/expenses/presentation/widgets/change_state_widgets.h"
#include "features/trips/data/repositories/trips_repository.h"
#include "features/trips/domain/models/change_counts.h"
#include "features/trips/presentation/screens/refused_change_flows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace kovalta {

namespace {

QLabel* wrappedLabel(const QString& text, const QString& role, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    label->setWordWrap(true);
    // An empty role leaves the property unset.
    if (!role.isEmpty()) label->setProperty("role", role);
    return label;
}

// Needs at least one item, which every Row has. The last change decides deletion and the first
// decides creation: create then delete gives "Eliminación del gasto", and create then edit gives
// "Gasto nuevo".
QString kindOf(const QList<SyncQueueItem>& items) {
    if (items.last().action == SyncAction::delete_) return QStringLiteral("Eliminación del gasto");
    if (items.first().action == SyncAction::create) return QStringLiteral("Gasto nuevo");
    return QStringLiteral("Cambios en el gasto");
}

}  // namespace

PendingChangesDialog::PendingChangesDialog(PendingChangesDialogContext context, QWidget* parent)
    : AppDialog(QStringLiteral("Cambios sin enviar al servidor"), QStringLiteral("cloud_upload"),
                AppTheme::current().scheme().primary, 620, parent),
      _context(std::move(context)) {
    setObjectName(QStringLiteral("pending_changes_dialog"));
    setDismissible(true);
    // The known trips name the groups without a request; _nameUnknownTrips adds the rest.
    for (const Trip& trip : _context.knownTrips) _tripsById.insert(trip.id(), trip);
    addParagraph(
        QStringLiteral("Estos cambios se hicieron en este equipo y el servidor aún no los tiene. Los pendientes "
                       "se envían solos cuando hay conexión; los rechazados esperan a que decidas qué hacer."),
        QStringLiteral("muted"));
    auto* close =
        addButton(QStringLiteral("Cerrar"), QStringLiteral("text"), QStringLiteral("close_pending_changes_button"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    _sendButton = addButton(QStringLiteral("Enviar ahora"), QStringLiteral("filled"),
                            QStringLiteral("send_pending_changes_button"), QStringLiteral("cloud_upload"));
    // Stays disabled until the first render knows whether anything is waiting.
    _sendButton->setEnabled(false);
    connect(_sendButton, &QPushButton::clicked, this, [this] { _sendNow(); });
    // Queued: an action of a row may change the outbox while its button is still handling the click.
    connect(
        _context.sync, &SyncService::changed, this, [this] { refresh(); }, Qt::QueuedConnection);
}

QCoro::Task<std::optional<Trip>> PendingChangesDialog::show(QWidget* parent, PendingChangesDialogContext context) {
    auto* dialog = new PendingChangesDialog(std::move(context), parent);
    // Not awaited: loading runs while the dialog opens.
    dialog->refresh();
    co_return co_await openForAnswer(dialog, &PendingChangesDialog::tripToOpen);
}

QCoro::Task<> PendingChangesDialog::refresh() {
    QPointer self(this);
    // Every call bumps the counter, so an older refresh that resumes after a newer one has started
    // returns without touching the state.
    const quint64 load = ++_loads;
    _isLoading = true;
    std::optional<QString> failure;
    QList<PendingChange> changes;
    try {
        changes = co_await _context.sync->pendingChanges();
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self || load != _loads) co_return;
    // A read failure renders an empty list, followed by the error text.
    _changes = failure ? QList<PendingChange>() : changes;
    // Deleted expenses are named from the cache before rendering, so their rows do not show up
    // unnamed.
    co_await _describeDeletions();
    if (!self || load != _loads) co_return;
    // Loading is marked done before rendering, so trip naming that finishes later may render
    // again.
    _isLoading = false;
    _render();
    if (failure) {
        auto* error =
            wrappedLabel(QStringLiteral("No se pudieron leer los cambios guardados en este equipo: ") + *failure,
                         QStringLiteral("fieldError"), _list);
        // The error goes into the list just built, under the empty-state text.
        _list->layout()->addWidget(error);
    }
    // Trips are looked up after rendering, so the list shows without waiting on a request per
    // trip.
    co_await _nameUnknownTrips();
}

// Merges changes by expense id, in the order each id first appears.
QList<PendingChangesDialog::Row> PendingChangesDialog::_rows() const {
    QList<Row> rows;
    QHash<QString, qsizetype> at;
    for (const PendingChange& change : _changes) {
        const QString& id = change.item.key;
        auto found = at.constFind(id);
        if (found == at.constEnd()) {
            found = at.insert(id, rows.size());
            Row row;
            row.expenseId = id;
            row.tripId = change.item.group;
            rows.append(std::move(row));
        }
        Row& row = rows[*found];
        row.items.append(change.item);
        // A row is refused as soon as any of its changes is.
        row.refused = row.refused || change.refused;
        // The first non-empty group met becomes the row's trip.
        if (row.tripId.isEmpty()) row.tripId = change.item.group;
    }
    for (Row& row : rows) {
        // The newest values that were typed; a deletion alone names what the cache had.
        for (auto it = row.items.crbegin(); it != row.items.crend() && !row.monto; ++it) {
            if (it->action == SyncAction::delete_) continue;
            try {
                const Expense typed = Expense::fromMap(it->body);
                row.proveedor = typed.proveedor();
                row.monto = typed.monto();
            } catch (const std::exception&) {
                // Unreadable: named by the cache, if at all.
            }
        }
        // A deletion alone, or unreadable bodies, fall back to the cached expense when there is
        // one.
        if (!row.monto) {
            if (const auto cached = _cachedExpenses.constFind(row.expenseId); cached != _cachedExpenses.constEnd()) {
                row.proveedor = cached->proveedor();
                row.monto = cached->monto();
            }
        }
        // Blank provider names get a placeholder, so every row has a heading.
        if (row.proveedor.trimmed().isEmpty()) row.proveedor = QStringLiteral("Gasto sin nombre");
    }
    return rows;
}

QCoro::Task<> PendingChangesDialog::_describeDeletions() {
    QPointer self(this);
    QSet<QString> trips;
    // Only trips of deleted expenses not already cached are read, and each trip once.
    for (const PendingChange& change : _changes)
        if (change.item.action == SyncAction::delete_ && !_cachedExpenses.contains(change.item.key) &&
            !change.item.group.isEmpty())
            trips.insert(change.item.group);
    for (const QString& tripId : trips) {
        QList<Expense> cached;
        try {
            cached = co_await _context.sync->getCachedExpenses(tripId);
        } catch (const std::exception&) {
            // Without the cache the deletion is shown unnamed.
        }
        // The dialog may have closed during the await; the cache is not filled then.
        if (!self) co_return;
        for (const Expense& e : cached) _cachedExpenses.insert(e.id(), e);
    }
}

QCoro::Task<> PendingChangesDialog::_nameUnknownTrips() {
    QPointer self(this);
    QStringList unknown;
    // Unknown trip ids are collected once each, in first-seen order.
    for (const PendingChange& change : _changes) {
        const QString& tripId = change.item.group;
        if (!tripId.isEmpty() && !_tripsById.contains(tripId) && !unknown.contains(tripId)) unknown << tripId;
    }
    // Without a trips repository the groups stay unnamed.
    if (unknown.isEmpty() || !_context.trips) co_return;
    bool named = false;
    for (const QString& tripId : unknown) {
        std::optional<Trip> trip;
        try {
            trip = co_await _context.trips->getTripById(tripId);
        } catch (const std::exception&) {
            // It stays unnamed.
        }
        if (!self) co_return;
        if (trip) {
            _tripsById.insert(tripId, *trip);
            named = true;
        }
    }
    // Renders again only if a trip was named and no newer load is running, since that load renders
    // on its own.
    if (named && !_isLoading) _render();
}

void PendingChangesDialog::_render() {
    if (_list) {
        // The old list is hidden at once and deleted when control returns to the event loop.
        _list->hide();
        _list->deleteLater();
    }
    _list = new QWidget;
    _list->setObjectName(QStringLiteral("pending_changes_list"));
    auto* column = new QVBoxLayout(_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QList<Row> rows = _rows();
    if (rows.isEmpty())
        column->addWidget(wrappedLabel(QStringLiteral("No quedan cambios por enviar: el servidor tiene todo lo que se "
                                                      "hizo en este equipo."),
                                       {}, _list));
    // Groups keep the order in which their trips first appear; rows without a trip form one group
    // under the empty id.
    QStringList tripOrder;
    QHash<QString, QList<Row>> byTrip;
    for (const Row& row : rows) {
        if (!byTrip.contains(row.tripId)) tripOrder << row.tripId;
        byTrip[row.tripId].append(row);
    }
    for (const QString& tripId : tripOrder) column->addWidget(_buildTripGroup(tripId, byTrip.value(tripId)));
    content()->addWidget(_list);
    // Sending is offered only while some change is waiting and no sync is already running.
    _sendButton->setEnabled(ChangeCounts::of(_changes).waiting > 0 && !_context.sync->isSyncing());
}

QWidget* PendingChangesDialog::_buildTripGroup(const QString& tripId, const QList<Row>& rows) {
    const auto& c = AppTheme::current().scheme();
    auto* card = new QFrame(_list);
    card->setObjectName(QStringLiteral("pending_changes_trip_") + tripId);
    card->setProperty("role", QStringLiteral("card"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 12, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(MaterialIcons::label(QStringLiteral("flight_takeoff"), c.primary, 20, card));
    const auto trip = _tripsById.constFind(tripId);
    // An unknown trip gets a muted placeholder name and no "Abrir viaje" button.
    const bool known = trip != _tripsById.constEnd();
    auto* name = wrappedLabel(known ? trip->nombre() : QStringLiteral("Viaje no disponible en este equipo"),
                              known ? QStringLiteral("strong") : QStringLiteral("muted"), card);
    name->setObjectName(QStringLiteral("pending_changes_trip_name_") + tripId);
    header->addWidget(name, 1);
    if (known) {
        auto* open = new QPushButton(QStringLiteral("Abrir viaje"), card);
        open->setObjectName(QStringLiteral("open_trip_button_") + tripId);
        open->setProperty("variant", QStringLiteral("text"));
        open->setAccessibleName(QStringLiteral("Abrir viaje ") + trip->nombre());
        open->setCursor(Qt::PointingHandCursor);
        // The lambda holds its own copy of the trip, so later changes to `_tripsById` do not
        // change what is opened.
        connect(open, &QPushButton::clicked, this, [this, shown = *trip] {
            _tripToOpen = shown;
            accept();
        });
        header->addWidget(open);
    }
    column->addLayout(header);
    for (const Row& row : rows) {
        auto* divider = new QFrame(card);
        divider->setProperty("role", QStringLiteral("divider"));
        column->addWidget(divider);
        column->addWidget(_buildRow(row));
    }
    return card;
}

QWidget* PendingChangesDialog::_buildRow(const Row& row) {
    auto* box = new QWidget(_list);
    box->setObjectName(QStringLiteral("pending_change_") + row.expenseId);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    heading->addWidget(wrappedLabel(row.proveedor, QStringLiteral("strong"), box));
    heading->addWidget(wrappedLabel(kindOf(row.items), QStringLiteral("muted"), box));
    top->addLayout(heading, 1);
    if (row.monto)
        top->addWidget(wrappedLabel(formatMoneyMxn(*row.monto), QStringLiteral("strong"), box), 0, Qt::AlignTop);
    column->addLayout(top);

    auto* badges = new QHBoxLayout;
    // The refusal message and whether the expense is new come from the row's first change.
    const RefusedChange refusal{.message = row.items.first().lastError.value_or(QString()),
                                .isNewExpense = row.items.first().action == SyncAction::create};
    badges->addWidget(row.refused ? static_cast<QWidget*>(newRefusedBadge(row.expenseId, refusal, box))
                                  : newPendingSyncBadge(row.expenseId, box));
    badges->addStretch(1);
    column->addLayout(badges);

    // A row that is not refused shows the pending badge and, when there is one, the reason its
    // last attempt failed.
    if (!row.refused) {
        // A failed attempt says why; the change stays queued for the next one.
        const auto& lastError = row.items.first().lastError;
        if (lastError && !lastError->trimmed().isEmpty()) {
            auto* attempt = wrappedLabel(QStringLiteral("Último intento: ") + *lastError, QStringLiteral("muted"), box);
            attempt->setObjectName(QStringLiteral("pending_change_last_error_") + row.expenseId);
            column->addWidget(attempt);
        }
        return box;
    }
    // Retry and discard on refused rows report to the message host and open their dialogs over
    // this one.
    const RefusedChangeFlowContext flows{
        .messageHost = _context.messageHost, .dialogParent = this, .expenses = _context.expenses, .reload = {}};
    const RefusedExpense expense{row.expenseId, row.proveedor, refusal.isNewExpense};
    // The lambdas capture copies of the flow context and the expense, so they stay usable after
    // this row is rebuilt.
    column->addWidget(new RefusedChangeBox(
        row.expenseId, refusal, [flows, expense] { retryRefusedChange(flows, expense); },
        [flows, expense] { discardRefusedChange(flows, expense); }, box));
    return box;
}

QCoro::Task<> PendingChangesDialog::_sendNow() {
    QPointer self(this);
    // Disabled while sending; the refresh at the end enables it again if anything is still
    // waiting.
    _sendButton->setEnabled(false);
    std::optional<QString> failure;
    ChangeCounts left;
    QString lastError;
    try {
        co_await _context.sync->processQueue(_context.api);
        const QList<PendingChange> changes = co_await _context.sync->pendingChanges();
        left = ChangeCounts::of(changes);
        // The first non-refused change with an error gives the reason added to the message.
        for (const PendingChange& change : changes)
            if (!change.refused && change.item.lastError) {
                lastError = *change.item.lastError;
                break;
            }
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    QWidget* host = _context.messageHost;
    // Without a message host nothing is shown, but the list is still refreshed.
    if (host) {
        if (failure)
            SnackBar::show(host, QStringLiteral("Error al enviar los cambios: ") + *failure);
        else if (left.waiting == 0)
            SnackBar::show(host, QStringLiteral("Cambios enviados al servidor."));
        else
            SnackBar::show(host,
                           QStringLiteral("Sigue habiendo %1.").arg(ChangeCounts::waitingText(left.waiting)) +
                               (lastError.isEmpty() ? QString() : QStringLiteral(" ") + lastError),
                           {.durationMs = 5000});
    }
    // Refreshes only if the dialog still exists after the awaits.
    if (self) co_await refresh();
}

}  // namespace kovalta
