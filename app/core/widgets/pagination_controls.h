#pragma once

#include <QFrame>
#include <QList>

#include <functional>

class QComboBox;
class QLabel;
class QToolButton;

namespace kovalta {

// Page size, range and page navigation under a paged list. The page size −1
// shows every item on one page ("Todos").
class PaginationControls : public QFrame {
    Q_OBJECT
public:
    PaginationControls(int currentPage, int itemsPerPage, int totalItems, std::function<void(int)> onPageChanged,
                       std::function<void(int)> onItemsPerPageChanged, QList<int> pageSizeOptions = {10, 25, 50, -1},
                       QWidget* parent = nullptr);

    // Shows new figures without building the controls again.
    void setState(int currentPage, int itemsPerPage, int totalItems);

    // Pages of `totalItems` at `itemsPerPage` (1 when there is nothing or everything is on one page).
    static int pageCount(int itemsPerPage, int totalItems);
    // "0 gastos" or "Mostrando {first}-{last} de {total}".
    static QString rangeText(int currentPage, int itemsPerPage, int totalItems);

private:
    QList<int> _options;
    std::function<void(int)> _onPageChanged;
    std::function<void(int)> _onItemsPerPageChanged;
    int _currentPage = 1;
    int _pages = 1;
    QComboBox* _sizes;
    QLabel* _range;
    QLabel* _pageText;
    QToolButton* _first;
    QToolButton* _prev;
    QToolButton* _next;
    QToolButton* _last;
};

}  // namespace kovalta
