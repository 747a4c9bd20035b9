#pragma once

#include <QColor>
#include <QFrame>

class QLabel;

namespace kovalta {

// One total of the console: an icon, a large number and its label.
class MetricCard : public QFrame {
    Q_OBJECT
public:
    MetricCard(const QString& label, const QString& iconName, const QColor& color, QWidget* parent = nullptr);
    void setValue(int value);
    QString valueText() const;

private:
    QLabel* _value;
    QString _label;
};

}  // namespace kovalta
