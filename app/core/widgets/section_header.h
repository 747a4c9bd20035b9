#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace kovalta {

class Badge;

// A list section's heading: its icon in a small tinted square, the title in
// bold and a pill with how many entries follow.
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    SectionHeader(const QString& title, const QString& iconName, const QColor& color, QWidget* parent = nullptr);
    void setCount(int count);
    int count() const { return _count; }
    QString title() const;

private:
    QLabel* _title;
    Badge* _countBadge;
    int _count = 0;
};

}  // namespace kovalta
