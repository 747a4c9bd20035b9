#pragma once

#include "core/widgets/card_button.h"
#include "features/trips/presentation/widgets/trip_actions.h"

#include <QStringList>

#include <functional>
#include <optional>

class QToolButton;

namespace kovalta {

// One trip in the my trips list, painted in one pass: status badge, name (two
// lines), code, budget and dates each on a line of their own, and for an
// active trip the close, edit and delete buttons beside the dates. Clicking it (or Enter/Space) opens the trip; screen readers see a
// button named after the trip.
class TripCard : public CardButton {
    Q_OBJECT
public:
    TripCard(const MyTripsActions* actions, QWidget* parent = nullptr);

    void setTrip(const Trip& trip);
    const Trip& trip() const { return *_trip; }
    // "🔒 Cerrado • Código: … • Presupuesto: $… MXN • yyyy-MM-dd al yyyy-MM-dd".
    static QString subtitleFor(const Trip& trip);
    // The title and subtitle lines as painted (for checks of what the card shows).
    QStringList paintedLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* _addButton(const QString& icon, const QString& tooltip, const QColor& color,
                            std::function<void(const Trip&)> MyTripsActions::*action);
    void _layoutText();
    // Where the name, the detail lines and the buttons go at the card's size.
    struct Geometry {
        int textLeft = 0;
        int textWidth = 0;
        int top = 0;  // of the name
        int detailsTop = 0;
        int buttonsTop = 0;
    };
    Geometry _geometry() const;

    const MyTripsActions* _actions;
    std::optional<Trip> _trip;
    QToolButton* _closeButton;
    QToolButton* _editButton;
    QToolButton* _deleteButton;
    QString _subtitle;
    QStringList _titleLines;
    // Status and code; budget; dates.
    QStringList _detailLines;
};

}  // namespace kovalta
