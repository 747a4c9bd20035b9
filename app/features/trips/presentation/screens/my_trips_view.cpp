/*
 * Shows the user's own trips in one column: an error banner when there is an error, then the
 * search bar with status segments, a saved-copy warning, and a stacked content area with loading,
 * empty, no-match and list pages. Trips, loading flag and error come from outside through
 * setState(). The search text and the chosen segment are kept here. Both paths end in
 * _updateList(), which filters with filterTrips(), asks noMatchText() for a message, and otherwise
 * fills the TripListView with the active and closed groups the filter allows. The list receives a
 * pointer to _actions.
 */
#include "features/trips/presentation/screens/my_trips_view.h"

#include "core/theme/status_colors.h"
#include "core/widgets/empty_state_view.h"
#include "core/widgets/error_banner.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/search_field.h"
#include "core/widgets/segmented_buttons.h"
#include "features/trips/presentation/widgets/trip_list_view.h"
#include "features/trips/presentation/widgets/trip_status_filter.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kovalta {

namespace {
// A missing field never matches. Otherwise this is a case-insensitive substring test.
bool containsFolded(const std::optional<QString>& field, const QString& query) {
    return field && field->contains(query, Qt::CaseInsensitive);
}
}  // namespace

MyTripsView::MyTripsView(MyTripsActions actions, QWidget* parent) : QWidget(parent), _actions(std::move(actions)) {
    setObjectName(QStringLiteral("my_trips_view"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(16, 12, 16, 0);
    _column->setSpacing(12);
    _searchBar = _buildSearchBar();
    _column->addWidget(_searchBar);
    _savedCopyNote = _buildSavedCopyNote();
    _column->addWidget(_savedCopyNote);

    auto* contentHost = new QWidget(this);
    _content = new QStackedLayout(contentHost);
    auto* loadingPage = new QWidget(contentHost);
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    _loading = new ProgressRing(40, loadingPage);
    _loading->setObjectName(QStringLiteral("my_trips_loading"));
    loadingLayout->addWidget(_loading, 0, Qt::AlignCenter);
    _content->addWidget(loadingPage);

    _empty = new EmptyStateView(
        QStringLiteral("No hay viajes registrados aún"),
        QStringLiteral("Comienza creando un viaje de trabajo para registrar y comprobar tus "
                       "viáticos corporativos."),
        QStringLiteral("flight_takeoff"), QStringLiteral("Crear primer viaje"), [this] { _actions.create(); },
        contentHost);
    _empty->setObjectName(QStringLiteral("my_trips_empty_state"));
    _content->addWidget(_empty);

    _noMatch = plainLabel(contentHost);
    _noMatch->setObjectName(QStringLiteral("my_trips_no_match_text"));
    _noMatch->setProperty("role", QStringLiteral("muted"));
    _noMatch->setAlignment(Qt::AlignCenter);
    _noMatch->setWordWrap(true);
    _content->addWidget(_noMatch);

    _list = new TripListView(&_actions, contentHost);
    _content->addWidget(_list);
    _column->addWidget(contentHost, 1);
    // The view starts with no trips, loading and no error, so the loading page shows until the
    // first real setState.
    setState({}, true, std::nullopt);
}

QWidget* MyTripsView::_buildSearchBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("my_trips_search_bar"));
    // The view filters the bar's events only to catch its resizes and swap the placeholder text.
    bar->installEventFilter(this);
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    _search = new SearchField(QStringLiteral("my_trips_search_field"), QStringLiteral("Buscar en mis viajes..."),
                              QStringLiteral("Buscar en mis viajes"), bar);
    connect(_search, &QLineEdit::textChanged, this, &MyTripsView::_onSearchChanged);
    layout->addWidget(_search);

    // The segments scroll sideways when the bar is too narrow for them.
    auto* scroller = new QScrollArea(bar);
    scroller->setProperty("role", QStringLiteral("plain"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setWidgetResizable(true);
    // The segments start at _statusFilter (all). The picked id is stored as is and compared with
    // the StatusFilter values in _updateList.
    auto* segmented = newTripStatusFilter(QStringLiteral("my_trips"), _statusFilter, true, scroller);
    connect(segmented, &SegmentedButtons::picked, this, [this](int id) {
        _statusFilter = id;
        _updateList();
    });
    scroller->setWidget(segmented);
    // The height is fixed at the segments' hint plus 14 px, so the scroll area never grows
    // vertically.
    scroller->setFixedHeight(segmented->sizeHint().height() + 14);
    layout->addWidget(scroller);
    return bar;
}

QWidget* MyTripsView::_buildSavedCopyNote() {
    auto* note = new QFrame(this);
    note->setObjectName(QStringLiteral("my_trips_saved_copy_note"));
    note->setProperty("role", QStringLiteral("tintedBox"));
    note->setProperty("tone", QStringLiteral("warning"));
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    auto* icon = plainLabel(note);
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("cloud_off"), StatusColors::current().darkOrange, 18,
                                          devicePixelRatioF()));
    row->addWidget(icon);
    auto* text = plainLabel(kSavedCopyText, note);
    text->setObjectName(QStringLiteral("my_trips_saved_copy_text"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    note->hide();
    return note;
}

void MyTripsView::setShowsSavedCopy(bool savedCopy) { _savedCopyNote->setVisible(savedCopy); }

bool MyTripsView::eventFilter(QObject* watched, QEvent* event) {
    // The hint switches at kWideSearchHintWidth (650 px): a 700 px bar gets the longer hint, a 600
    // px bar the short one.
    if (watched == _searchBar && event->type() == QEvent::Resize) {
        _search->setPlaceholderText(_searchBar->width() >= kWideSearchHintWidth
                                        ? QStringLiteral("Buscar por nombre de viaje o notas...")
                                        : QStringLiteral("Buscar en mis viajes..."));
    }
    return QWidget::eventFilter(watched, event);
}

void MyTripsView::_onSearchChanged(const QString& text) {
    // The text is trimmed, so "  lima " searches for "lima" and whitespace alone means no search.
    _searchQuery = text.trimmed();
    _updateList();
}

void MyTripsView::setState(const QList<Trip>& trips, bool isLoading, const std::optional<QString>& errorMessage) {
    _trips = trips;
    _isLoading = isLoading;
    // The banner is rebuilt when the message changes, or when a message is present but no banner
    // exists. A new banner is inserted at index 0, above the search bar. With the same message and
    // an existing banner, the banner is left as it is.
    if (errorMessage != _errorMessage || (errorMessage && !_banner)) {
        delete _banner;
        _banner = nullptr;
        if (errorMessage) {
            _banner = new ErrorBanner(
                *errorMessage, [this] { _actions.dismissError(); }, [this] { _actions.retry(); }, this);
            _column->insertWidget(0, _banner);
        }
    }
    _errorMessage = errorMessage;
    // The bar is hidden while loading or when there are no trips. The kept search text and filter
    // still apply when it shows again.
    _searchBar->setVisible(!_isLoading && !_trips.isEmpty());
    _updateList();
}

void MyTripsView::filterTrips(const QList<Trip>& trips, const QString& searchQuery, QList<Trip>& active,
                              QList<Trip>& closed) {
    // An empty query keeps every trip; otherwise the name, code or notes must contain it. Editable
    // trips go to `active` and closed ones to `closed`. A trip that is neither lands in no list,
    // and the input order is kept.
    for (const Trip& trip : trips) {
        if (!searchQuery.isEmpty() && !trip.nombre().contains(searchQuery, Qt::CaseInsensitive) &&
            !containsFolded(trip.codigo(), searchQuery) && !containsFolded(trip.notas(), searchQuery))
            continue;
        if (trip.isEditable())
            active << trip;
        else if (trip.isClosed())
            closed << trip;
    }
}

// Examples: with activeOnly, a search and no active match, the "no active trips match" text is
// returned. With all and both lists empty, the query is quoted in the message. An empty result
// means the chosen part has trips to show.
QString MyTripsView::noMatchText(int statusFilter, const QString& searchQuery, bool anyActive, bool anyClosed) {
    const bool searching = !searchQuery.isEmpty();
    if (statusFilter == activeOnly && !anyActive)
        return searching ? QStringLiteral("No se encontraron viajes activos que coincidan con la búsqueda.")
                         : QStringLiteral("No tienes viajes activos actualmente.");
    if (statusFilter == closedOnly && !anyClosed)
        return searching ? QStringLiteral("No se encontraron viajes cerrados que coincidan con la búsqueda.")
                         : QStringLiteral("No tienes viajes cerrados o concluidos.");
    if (statusFilter == all && !anyActive && !anyClosed)
        return QStringLiteral("No se encontraron viajes que coincidan con \"%1\".").arg(searchQuery);
    return {};
}

void MyTripsView::_updateList() {
    if (_isLoading) {
        // The loading page is reached through the ring's parent, which is that page.
        _content->setCurrentWidget(_loading->parentWidget());
        return;
    }
    if (_trips.isEmpty()) {
        _content->setCurrentWidget(_empty);
        return;
    }
    QList<Trip> active, closed;
    filterTrips(_trips, _searchQuery, active, closed);
    const QString text = noMatchText(_statusFilter, _searchQuery, !active.isEmpty(), !closed.isEmpty());
    if (!text.isEmpty()) {
        _noMatch->setText(text);
        _content->setCurrentWidget(_noMatch);
        return;
    }
    // Groups hidden by the filter are passed empty: activeOnly empties the closed group,
    // closedOnly empties the active group, and all passes both.
    _list->setGroups(_statusFilter != closedOnly ? active : QList<Trip>{},
                     _statusFilter != activeOnly ? closed : QList<Trip>{});
    _content->setCurrentWidget(_list);
}

}  // namespace kovalta
