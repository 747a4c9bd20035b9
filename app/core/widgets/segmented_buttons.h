#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

class QButtonGroup;

namespace kovalta {

struct Segment {
    QString objectName;
    QString text;
    QIcon icon = {};
};

// A row of checkable buttons joined into one control with exactly one
// checked; the style sheet rounds its outer ends.
class SegmentedButtons : public QWidget {
    Q_OBJECT
public:
    SegmentedButtons(const QList<Segment>& segments, int checked, QWidget* parent = nullptr);

    int checked() const;
    void setChecked(int index);

Q_SIGNALS:
    // A person clicked a segment, the checked one too; setChecked() sends nothing.
    void picked(int index);

private:
    QButtonGroup* _group;
};

}  // namespace kovalta
