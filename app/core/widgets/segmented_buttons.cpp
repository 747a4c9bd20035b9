/*
 * Builds a row of checkable buttons, one per segment, inside an exclusive QButtonGroup whose ids
 * are the segment indexes. checked(), setChecked() and picked all use those same indexes. Each
 * button gets a position property of first, middle or last, which the style sheet can use to shape
 * the outer ends. The group's idClicked signal is forwarded as picked only after the starting
 * check has been set.
 */
#include "core/widgets/segmented_buttons.h"

#include "core/widgets/choice_button.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>

namespace kovalta {

SegmentedButtons::SegmentedButtons(const QList<Segment>& segments, int checked, QWidget* parent)
    : QWidget(parent), _group(new QButtonGroup(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _group->setExclusive(true);
    // With one segment, last is 0 and its button is tagged first. With no segments, last is -1 and
    // the loop never runs.
    const int last = int(segments.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        auto* button = new ChoiceButton(segments[i].text, this);
        button->setObjectName(segments[i].objectName);
        button->setProperty("role", QStringLiteral("segment"));
        button->setProperty("position", i == 0      ? QStringLiteral("first")
                                        : i == last ? QStringLiteral("last")
                                                    : QStringLiteral("middle"));
        button->setIcon(segments[i].icon);
        button->setCursor(Qt::PointingHandCursor);
        _group->addButton(button, i);
        row->addWidget(button);
    }
    // Given more room than they need, the segments keep to the start.
    row->addStretch(1);
    setChecked(checked);
    connect(_group, &QButtonGroup::idClicked, this, &SegmentedButtons::picked);
}

int SegmentedButtons::checked() const { return _group->checkedId(); }

void SegmentedButtons::setChecked(int index) {
    // An index with no button, such as -1 or one past the end, leaves the current check as it is.
    if (QAbstractButton* button = _group->button(index)) button->setChecked(true);
}

}  // namespace kovalta
