// The long list that builds only the items in sight, with rows of one height
// and with a grid under a heading: what exists, where it sits, where Tab goes
// and which item keeps the focus.
#include "core/widgets/lazy_list_view.h"
#include "support/widget_driver.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// Two hundred items are far more than the 400-pixel-high view shows, so the scroll bar appears and
// most items never get a widget.
constexpr int kItems = 200;

// Three columns of tiles under a heading.
LazyListView::Arrangement headedGrid(int width, int count) {
    LazyListView::Arrangement arrangement;
    arrangement.fixed << QRect(0, 0, width, 30);
    const int column = width / 3;
    // Item i goes in column i % 3 and row i / 3, so item 4 sits at x = column, y = 40 + 70 = 110;
    // each tile is 60 high, leaving a 10-pixel gap.
    for (int i = 0; i < count; ++i) arrangement.items << QRect((i % 3) * column, 40 + (i / 3) * 70, column, 60);
    // (count + 2) / 3 rounds up to whole rows: 200 items make 67 rows, so the height is 40 + 67 *
    // 70 = 4730.
    arrangement.height = 40 + (count + 2) / 3 * 70;
    return arrangement;
}

struct LayoutCase {
    const char* name;
    LazyListView::Layout layout;
    bool headed;
};

class LazyListLayouts : public ::testing::TestWithParam<LayoutCase> {
protected:
    void SetUp() override {
        for (int i = 0; i < kItems; ++i) ids << QStringLiteral("item-%1").arg(i);
        LazyListView::Rows rows;
        // `create` counts each widget built, which lets the tests tell building apart from reuse
        // through `bind`.
        rows.create = [this](QWidget* parent, int) {
            ++created;
            return new QPushButton(parent);
        };
        rows.bind = [this](QWidget* row, int i) { static_cast<QPushButton*>(row)->setText(ids[i]); };
        // `rowWidget` looks widgets up by this key. Because the key is read from `ids`, reversing
        // `ids` later moves every key to a new index.
        rows.key = [this](int i) { return ids[i]; };
        view = std::make_unique<LazyListView>(GetParam().layout, std::move(rows));
        if (GetParam().headed) {
            heading = new QLabel(QStringLiteral("Encabezado"));
            view->setFixedWidgets({heading});
        }
        view->resize(300, 400);
        view->show();
        view->activateWindow();
        // The window must be active so that setFocus and the Tab presses reach the item widgets.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        view->setCount(kItems);
        QApplication::processEvents();
    }

    QPushButton* item(const QString& id) const { return static_cast<QPushButton*>(view->rowWidget(id)); }
    QList<QPushButton*> shown() const {
        QList<QPushButton*> rows;
        // Only direct children of the viewport that are visible count, so widgets that exist but
        // are hidden are left out.
        for (auto* row : view->viewport()->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            if (row->isVisible()) rows << row;
        return rows;
    }
    // `contains` requires the whole row to lie inside the viewport; a row that only overlaps the
    // edge does not count.
    bool inSight(QWidget* row) const { return view->viewport()->rect().contains(row->geometry()); }

    QStringList ids;
    int created = 0;
    std::unique_ptr<LazyListView> view;
    QLabel* heading = nullptr;
};

TEST_P(LazyListLayouts, OnlyTheItemsInSightExistAndTheyFitBesideTheScrollBar) {
    ASSERT_TRUE(view->verticalScrollBar()->isVisible());
    EXPECT_LT(created, 40) << "a long list costs what the screen shows";
    ASSERT_FALSE(shown().isEmpty());
    for (QPushButton* row : shown())
        EXPECT_LE(row->geometry().right(), view->viewport()->width() - 1) << row->text().toStdString();
    if (heading) {
        EXPECT_TRUE(heading->isVisible());
        EXPECT_EQ(heading->geometry(), QRect(0, 0, view->viewport()->width(), 30));
    }

    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    EXPECT_NE(item(ids.last()), nullptr);
    EXPECT_EQ(item(ids.first()), nullptr);
    EXPECT_LT(created, 40) << "items leaving sight are bound to the ones coming in";
    if (heading) {
        // A negative bottom means the heading lies wholly above the viewport once the list is
        // scrolled to the end.
        EXPECT_LT(heading->geometry().bottom(), 0) << "the heading scrolls with the items";
    }
}

TEST_P(LazyListLayouts, TabWalksTheItemsInOrderAndScrollsEachIntoSight) {
    item(ids[0])->setFocus();
    // Twenty-nine Tab presses starting from item 0 must land on items 1 to 29 in order, and each
    // one must be fully in sight.
    for (int i = 1; i < 30; ++i) {
        pressKey(QApplication::focusWidget(), Qt::Key_Tab);
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->text(), ids[i]);
        EXPECT_TRUE(inSight(focused)) << ids[i].toStdString();
    }
}

TEST_P(LazyListLayouts, TheFocusedItemKeepsItsWidgetWhileItsRecordIsListed) {
    QPushButton* focused = item(ids[1]);
    focused->setFocus();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    EXPECT_EQ(item(ids[1]), focused) << "scrolled out of sight";
    EXPECT_TRUE(focused->hasFocus());

    // Reversed, item-1 now sits at index 198. setCount rebinds the list, and the focused widget
    // must follow its key there.
    std::reverse(ids.begin(), ids.end());
    view->setCount(kItems);
    EXPECT_EQ(item(QStringLiteral("item-1")), focused) << "moved in the list";
    EXPECT_EQ(focused->text(), QStringLiteral("item-1"));
    EXPECT_TRUE(focused->hasFocus());
}

// Every fifth item a heading (a label), the others buttons: scrolled through
// and back, each item gets a widget of its kind and widgets are still reused.
TEST(LazyListKinds, AWidgetIsBoundOnlyToItemsOfItsKind) {
    constexpr int kHeading = 1;
    // Every index divisible by 5 is of kind 1, so items 0, 5, 10 and so on are headings.
    auto kindOf = [](int i) { return i % 5 == 0 ? kHeading : 0; };
    int created = 0;
    QStringList mismatched;
    LazyListView::Rows rows;
    rows.create = [&](QWidget* parent, int kind) -> QWidget* {
        ++created;
        if (kind == kHeading) return new QLabel(parent);
        return new QPushButton(parent);
    };
    rows.bind = [&](QWidget* row, int i) {
        const bool isHeading = qobject_cast<QLabel*>(row) != nullptr;
        // Notes each index bound to a widget of the other kind, so a failure names the offending
        // items.
        if (isHeading != (kindOf(i) == kHeading)) mismatched << QString::number(i);
        row->setObjectName(QStringLiteral("item-%1").arg(i));
    };
    rows.key = [](int i) { return QStringLiteral("item-%1").arg(i); };
    rows.kind = kindOf;
    LazyListView view(40, 8, std::move(rows));
    view.resize(300, 400);
    view.show();
    view.setCount(kItems);
    auto* bar = view.verticalScrollBar();
    // The list is scrolled down in steps of 90 and back up in steps of 130, so widgets are reused
    // in both directions over the whole list.
    for (int value = 0; value <= bar->maximum(); value += 90) bar->setValue(value);
    for (int value = bar->maximum(); value >= 0; value -= 130) bar->setValue(value);
    EXPECT_EQ(mismatched.join(", ").toStdString(), "");
    EXPECT_LT(created, 40) << "items leaving sight are bound to the ones of their kind coming in";
}

// The empty prefix leaves the test names as just the case names.
INSTANTIATE_TEST_SUITE_P(, LazyListLayouts,
                         ::testing::Values(LayoutCase{"rows", LazyListView::rowsLayout(40, 8), false},
                                           LayoutCase{"headed_grid", headedGrid, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
