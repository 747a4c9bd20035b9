#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QRect>

#include <functional>

namespace kovalta {

// A long list where only the items in sight (and a margin around them) exist
// as widgets; items leaving sight are kept aside and bound to the next ones
// that come in. A long list costs what the screen shows. Items are told apart
// by a key (the record's id), so an item keeps its widget, and the focus,
// while its record stays listed. Where the items sit is the layout's choice:
// rows of one height, or a grid under section headings.
class LazyListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Rows {
        // Makes a widget for items of `kind`.
        std::function<QWidget*(QWidget* parent, int kind)> create;
        std::function<void(QWidget* row, int index)> bind;
        std::function<QString(int index)> key;
        // For a list of several kinds of item (heads among cards): the kind of
        // an item, which its key keeps. A widget is only bound to items of the
        // kind it was made for. Unset: every item is of kind 0.
        std::function<int(int index)> kind = {};
    };

    // Where everything sits in the content at a width. Items: one rectangle
    // each, in reading order (none starts or ends above the one before it).
    // Fixed: one per fixed widget (a section heading, a divider); a null
    // rectangle hides its widget.
    struct Arrangement {
        QList<QRect> items;
        QList<QRect> fixed;
        int height = 0;
    };
    using Layout = std::function<Arrangement(int width, int count)>;

    // One column of rows of equal height.
    static Layout rowsLayout(int rowHeight, int gap);

    LazyListView(int rowHeight, int gap, Rows rows, QWidget* parent = nullptr);
    LazyListView(Layout layout, Rows rows, QWidget* parent = nullptr);

    // Call after the underlying list changed; it is laid out again and the
    // items in sight are bound again.
    void setCount(int count);
    int count() const { return _count; }
    void setBottomPadding(int padding);
    // Widgets that scroll with the items but are never recycled, placed by the
    // layout's fixed rectangles in this order; the view takes them.
    void setFixedWidgets(const QList<QWidget*>& widgets);
    // The widget of an item, when it is in sight.
    QWidget* rowWidget(const QString& key) const { return _shown.value(key); }
    void ensureIndexVisible(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void _arrange();
    void _updateRange();
    void _place();
    void _onFocusChanged(QWidget* now);
    int _kindAt(int index) const { return _rows.kind ? _rows.kind(index) : 0; }

    Layout _layout;
    Rows _rows;
    int _count = 0;
    int _bottomPadding = 0;
    Arrangement _arrangement;
    QList<QWidget*> _fixed;
    QHash<QString, QWidget*> _shown;  // by key
    QHash<QWidget*, int> _indexOf;
    QHash<QWidget*, int> _kindOf;
    QHash<int, QList<QWidget*>> _spare;  // by kind
};

}  // namespace kovalta
