/*
 * Flattens the owner groups into entries: each owner's head, followed by its trips while that
 * owner is open. It gives LazyListView a count, a layout and callbacks that create, bind, name and
 * classify item widgets. setGroups and setOpen rebuild the entries. _arrange gives each entry a
 * rectangle and records where the open cards lie, and paintEvent draws those cards behind the item
 * widgets. The open flags must match the groups one for one.
 */
#include "features/trips/presentation/widgets/audit_list_view.h"

#include "core/theme/app_theme.h"
#include "core/widgets/floating_button_room.h"
#include "features/trips/presentation/widgets/audit_owner_header.h"
#include "features/trips/presentation/widgets/audit_trip_card.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace kovalta {

namespace {
// The two kinds of item widget: create builds one by kind, and kind tells which sort an entry
// needs.
enum Kind { OwnerKind, TripKind };
constexpr int kCardGap = 10;
constexpr int kFirstTripGap = 16;  // under the divider
constexpr int kTripGap = 8;
constexpr int kTripInset = 16;
}  // namespace

AuditListView::AuditListView(QWidget* parent)
    : LazyListView(
          [this](int width, int) { return _arrange(width); },
          Rows{.create = [this](QWidget* host, int kind) -> QWidget* {
                   // Clicks become signals. The head reports the user id it holds when clicked, so
                   // a head that has been rebound reports its current owner.
                   if (kind == OwnerKind) {
                       auto* header = new AuditOwnerHeader(host);
                       connect(header, &QAbstractButton::clicked, this,
                               [this, header] { Q_EMIT ownerClicked(header->userId()); });
                       return header;
                   }
                   auto* card = new AuditTripCard(host);
                   connect(card, &QAbstractButton::clicked, this, [this, card] { Q_EMIT tripClicked(card->trip()); });
                   return card;
               },
               .bind =
                   [this](QWidget* item, int index) {
                       // A trip index below zero marks an owner's head; otherwise it indexes the
                       // group's shown trips.
                       const Entry entry = _entries[index];
                       const AuditUserGroup& group = _groups[entry.group];
                       if (entry.trip < 0) {
                           static_cast<AuditOwnerHeader*>(item)->setOwner(group, group.user.id() == _signedInUserId,
                                                                          _open[entry.group]);
                       } else {
                           const Trip& trip = group.allTrips[entry.trip];
                           static_cast<AuditTripCard*>(item)->setTrip(trip, trip.usuarioId() == _signedInUserId);
                       }
                   },
               .key = [this](int index) { return _name(index); },
               .kind = [this](int index) { return _entries[index].trip < 0 ? OwnerKind : TripKind; }},
          parent) {
    setBottomPadding(kFloatingButtonRoom);
}

void AuditListView::setGroups(QList<AuditUserGroup> groups, QString signedInUserId, QList<bool> open) {
    _groups = std::move(groups);
    _signedInUserId = std::move(signedInUserId);
    _open = std::move(open);
    _list();
}

void AuditListView::setOpen(QList<bool> open) {
    if (open == _open) return;
    _open = std::move(open);
    _list();
}

void AuditListView::_list() {
    // Every group needs an open flag, because _open[g] is read by group index here, in bind and in
    // _arrange.
    Q_ASSERT(_open.size() == _groups.size());
    _entries.clear();
    for (int g = 0; g < _groups.size(); ++g) {
        // A head is always listed; its trips are listed only while it is open.
        _entries.append({g, -1});
        if (!_open[g]) continue;
        for (int t = 0; t < _groups[g].allTrips.size(); ++t) _entries.append({g, t});
    }
    // The viewport is repainted as well, because the outlines of the open cards are drawn by the
    // view itself, not by the items.
    setCount(int(_entries.size()));
    viewport()->update();
}

QString AuditListView::_name(int index) const {
    const Entry entry = _entries[index];
    const AuditUserGroup& group = _groups[entry.group];
    return entry.trip < 0 ? QStringLiteral("audit_user_header_") + group.user.id()
                          : QStringLiteral("audit_trip_card_") + group.allTrips[entry.trip].id();
}

// Builds each entry's name in turn, so the cost grows with the number of entries.
int AuditListView::indexOf(const QString& name) const {
    for (int i = 0; i < _entries.size(); ++i)
        if (_name(i) == name) return i;
    return -1;
}

// Produces one rectangle per entry in the same order as _entries, walking the groups just as _list
// does. Example: an open group starts its first trip 72 + 16 = 88 px below its head's top, and
// each later trip is one card height plus 8 px further down.
LazyListView::Arrangement AuditListView::_arrange(int width) {
    Arrangement arrangement;
    arrangement.items.reserve(_entries.size());
    _openCards.clear();
    int y = 0;
    for (int g = 0; g < _groups.size(); ++g) {
        const int top = y;
        arrangement.items << QRect(0, y, width, AuditOwnerHeader::kHeight);
        y += AuditOwnerHeader::kHeight;
        if (_open[g]) {
            y += kFirstTripGap;
            for (qsizetype t = 0; t < _groups[g].allTrips.size(); ++t) {
                arrangement.items << QRect(kTripInset, y, width - 2 * kTripInset, AuditTripCard::kHeight);
                y += AuditTripCard::kHeight + kTripGap;
            }
            // The open card spans from its head's top to below the last trip's 8 px gap, and that
            // gap serves as the card's bottom padding.
            _openCards << QRect(0, top, width, y - top);
        }
        y += kCardGap;
    }
    // The gap after the last card is dropped, and with no groups the height is 0.
    arrangement.height = _groups.isEmpty() ? 0 : y - kCardGap;
    return arrangement;
}

void AuditListView::paintEvent(QPaintEvent* event) {
    // An open card spans its head and its trips, which are widgets of their own: it is drawn behind them.
    const int offset = verticalScrollBar()->value();
    // The event rectangle is in viewport coordinates; moving it by the scroll value lets it be
    // compared with cards stored in content coordinates.
    const QRect exposed = event->rect().translated(0, offset);
    const AppTheme& theme = AppTheme::current();
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    for (const QRect& card : _openCards) {
        if (!card.intersects(exposed)) continue;
        const QRect shown = card.translated(0, -offset);
        paintCard(p, shown, theme, {.open = true});
        p.setPen(QPen(theme.scheme().outlineVariant, 1));
        // The half-pixel offset puts the 1 px divider on a single pixel row, so the line stays
        // sharp.
        const qreal divider = shown.top() + AuditOwnerHeader::kHeight + 0.5;
        p.drawLine(QPointF(shown.left() + 2, divider), QPointF(shown.right() - 1, divider));
    }
}

void AuditListView::scrollContentsBy(int dx, int dy) {
    LazyListView::scrollContentsBy(dx, dy);
    viewport()->update();  // the open cards' outline lies between the items too
}

}  // namespace kovalta
