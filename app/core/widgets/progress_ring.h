#pragma once

#include <QWidget>

class QTimer;

namespace kovalta {

// An indeterminate circular progress indicator; it turns only while shown.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(int diameter = 40, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* _timer;
    int _angle = 0;
};

}  // namespace kovalta
