#pragma once

#include "features/trips/presentation/widgets/trip_actions.h"

#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QAction;
class QStackedLayout;
class QVBoxLayout;

namespace kovalta {

class SearchField;
class TripListView;

// The user's own trips: error banner, search and status filter, then the
// active and closed trips (or the loading, empty and no-match states).
// It keeps the search text and the filter for as long as it lives.
class MyTripsView : public QWidget {
    Q_OBJECT
public:
    enum StatusFilter { activeOnly = 0, all = 1, closedOnly = 2 };
    static constexpr int kWideSearchHintWidth = 650;
    static inline const QString kSavedCopyText =
        QStringLiteral("Viajes guardados en este equipo: el servidor no respondió al actualizar la lista.");

    MyTripsView(MyTripsActions actions, QWidget* parent = nullptr);

    void setState(const QList<Trip>& trips, bool isLoading, const std::optional<QString>& errorMessage);
    // The list shown is this computer's copy: the server did not answer the last refresh.
    void setShowsSavedCopy(bool savedCopy);
    QString searchQuery() const { return _searchQuery; }
    int statusFilter() const { return _statusFilter; }
    TripListView* list() const { return _list; }

    // The trips that match the search, split by status in their order.
    static void filterTrips(const QList<Trip>& trips, const QString& searchQuery, QList<Trip>& active,
                            QList<Trip>& closed);
    // The text shown instead of the list, or empty when the list shows.
    static QString noMatchText(int statusFilter, const QString& searchQuery, bool anyActive, bool anyClosed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _buildSearchBar();
    QWidget* _buildSavedCopyNote();
    void _onSearchChanged(const QString& text);
    void _updateList();

    MyTripsActions _actions;
    QList<Trip> _trips;
    bool _isLoading = true;
    std::optional<QString> _errorMessage;
    QString _searchQuery;
    int _statusFilter = all;

    QVBoxLayout* _column;
    QWidget* _banner = nullptr;
    QWidget* _searchBar;
    QWidget* _savedCopyNote;
    SearchField* _search;
    QStackedLayout* _content;
    QWidget* _loading;
    QWidget* _empty;
    QLabel* _noMatch;
    TripListView* _list;
};

}  // namespace kovalta
