#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>

#include <functional>

namespace kovalta {

// One column of rows of equal height where only the rows in sight (and a
// margin around them) exist as widgets; rows leaving sight are kept aside
// and bound to the next ones that come in. A long list costs what the
// screen shows. Rows are told apart by a key (the record's id), so a row
// keeps its widget, and the focus, while its record stays listed.
class LazyListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Rows {
        std::function<QWidget*(QWidget* parent)> create;
        std::function<void(QWidget* row, int index)> bind;
        std::function<QString(int index)> key;
    };

    LazyListView(int rowHeight, int gap, Rows rows, QWidget* parent = nullptr);

    // Call after the underlying list changed; rows in sight are bound again.
    void setCount(int count);
    int count() const { return _count; }
    void setRowHeight(int rowHeight);
    void setBottomPadding(int padding);
    // The widget of a row, when it is in sight.
    QWidget* rowWidget(const QString& key) const { return _shown.value(key); }
    void ensureIndexVisible(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void _updateRange();
    void _place();
    void _onFocusChanged(QWidget* now);
    QRect _rectOf(int index) const;

    int _rowHeight;
    int _gap;
    int _bottomPadding = 0;
    Rows _rows;
    int _count = 0;
    QHash<QString, QWidget*> _shown;  // by key
    QHash<QWidget*, int> _indexOf;
    QList<QWidget*> _spare;
};

}  // namespace kovalta
