/*
 * Builds a page-size combo, a range label and first/previous/next/last buttons in a flow layout
 * that wraps on narrow widths. User choices go out only through the two callbacks; what is shown
 * changes only through setState, which updates the texts, the combo selection and which buttons
 * are enabled. The buttons work out their target page from the figures stored by the last
 * setState.
 */
#include "core/widgets/pagination_controls.h"

#include "core/theme/app_theme.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

namespace kovalta {

int PaginationControls::pageCount(int itemsPerPage, int totalItems) {
    // Ceiling division: 25 items at 10 per page give 24 / 10 + 1 = 3; a page size of 0 or less, or
    // no items, gives 1.
    return itemsPerPage > 0 && totalItems > 0 ? (totalItems - 1) / itemsPerPage + 1 : 1;
}

QString PaginationControls::rangeText(int currentPage, int itemsPerPage, int totalItems) {
    if (totalItems == 0) return QStringLiteral("0 gastos");
    int first = 1;
    int last = totalItems;
    if (itemsPerPage > 0) {
        // Page 3 at 10 per page with 25 items gives first 21 and last min(30, 25) = 25; a page
        // size of 0 or less shows 1..total.
        first = itemsPerPage * (currentPage - 1) + 1;
        last = std::min(itemsPerPage * currentPage, totalItems);
    }
    return QStringLiteral("Mostrando %1-%2 de %3").arg(first).arg(last).arg(totalItems);
}

PaginationControls::PaginationControls(int currentPage, int itemsPerPage, int totalItems,
                                       std::function<void(int)> onPageChanged,
                                       std::function<void(int)> onItemsPerPageChanged, QList<int> pageSizeOptions,
                                       QWidget* parent)
    : QFrame(parent), _options(std::move(pageSizeOptions)), _onPageChanged(std::move(onPageChanged)),
      _onItemsPerPageChanged(std::move(onItemsPerPageChanged)) {
    setObjectName(QStringLiteral("pagination_controls"));
    setProperty("role", QStringLiteral("outlinedBox"));
    const QColor iconColor = AppTheme::current().scheme().onSurfaceVariant;
    auto* flow = new FlowLayout(this, 24, 8);
    flow->setContentsMargins(12, 8, 12, 8);

    auto* sizeGroup = new QWidget(this);
    auto* sizeRow = new QHBoxLayout(sizeGroup);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    auto* sizeLabel = plainLabel(QStringLiteral("Mostrar por página:"), sizeGroup);
    sizeLabel->setProperty("role", QStringLiteral("muted"));
    _sizes = new QComboBox(sizeGroup);
    _sizes->setObjectName(QStringLiteral("pagination_page_size"));
    for (int option : _options) _sizes->addItem(option > 0 ? QString::number(option) : QStringLiteral("Todos"), option);
    sizeLabel->setBuddy(_sizes);
    _sizes->setAccessibleName(sizeLabel->text());
    // activated fires only on a user choice, not on setCurrentIndex.
    connect(_sizes, &QComboBox::activated, this, [this](int index) {
        if (_onItemsPerPageChanged) _onItemsPerPageChanged(_sizes->itemData(index).toInt());
    });
    sizeRow->addWidget(sizeLabel);
    sizeRow->addWidget(_sizes);
    flow->addWidget(sizeGroup);

    _range = plainLabel(this);
    _range->setObjectName(QStringLiteral("pagination_range_text"));
    // The range text gets the height of the size group, so both line up when they share a line in
    // the flow layout.
    _range->setMinimumHeight(sizeGroup->sizeHint().height());
    flow->addWidget(_range);

    auto* nav = new QWidget(this);
    auto* navRow = new QHBoxLayout(nav);
    navRow->setContentsMargins(0, 0, 0, 0);
    navRow->setSpacing(2);
    // target maps the controls to a page number when clicked, so the page follows the current
    // figures rather than those at build time.
    auto button = [&](const char* name, const char* icon, const QString& tip, auto target) {
        auto* b = new QToolButton(nav);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(MaterialIcons::icon(QString::fromLatin1(icon), iconColor, 22));
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QToolButton::clicked, this, [this, target] {
            if (_onPageChanged) _onPageChanged(target(*this));
        });
        navRow->addWidget(b);
        return b;
    };
    _first = button("pagination_first_page", "first_page", QStringLiteral("Primera página"),
                    [](const PaginationControls&) { return 1; });
    _prev = button("pagination_prev_page", "chevron_left", QStringLiteral("Página anterior"),
                   [](const PaginationControls& p) { return p._currentPage - 1; });
    _pageText = plainLabel(nav);
    _pageText->setObjectName(QStringLiteral("pagination_page_text"));
    _pageText->setMinimumWidth(48);
    _pageText->setAlignment(Qt::AlignCenter);
    navRow->addWidget(_pageText);
    _next = button("pagination_next_page", "chevron_right", QStringLiteral("Página siguiente"),
                   [](const PaginationControls& p) { return p._currentPage + 1; });
    _last = button("pagination_last_page", "last_page", QStringLiteral("Última página"),
                   [](const PaginationControls& p) { return p._pages; });
    flow->addWidget(nav);

    setState(currentPage, itemsPerPage, totalItems);
}

void PaginationControls::setState(int currentPage, int itemsPerPage, int totalItems) {
    _currentPage = currentPage;
    _pages = pageCount(itemsPerPage, totalItems);
    // -1 when itemsPerPage is not one of the options.
    const int shown = _options.indexOf(itemsPerPage);
    {
        const QSignalBlocker quiet(_sizes);
        // Blocked, so the callback is not called back for a change made here; an unknown size
        // selects the 10 entry, or the first entry when 10 is not offered.
        _sizes->setCurrentIndex(shown >= 0 ? shown : std::max(0, static_cast<int>(_options.indexOf(10))));
    }
    _range->setText(rangeText(currentPage, itemsPerPage, totalItems));
    _pageText->setText(QStringLiteral("%1 / %2").arg(currentPage).arg(_pages));
    // On page 1 of 1 all four buttons are disabled.
    _first->setEnabled(currentPage >= 2);
    _prev->setEnabled(currentPage >= 2);
    _next->setEnabled(currentPage < _pages);
    _last->setEnabled(currentPage < _pages);
}

}  // namespace kovalta
