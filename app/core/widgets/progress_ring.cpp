/*
 * Spins a 270-degree arc, moving its start 6 degrees every 16 ms while shown; the timer stops when
 * hidden, so a hidden ring costs nothing.
 */
#include "core/widgets/progress_ring.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QTimer>

namespace kovalta {

ProgressRing::ProgressRing(int diameter, QWidget* parent) : QWidget(parent), _timer(new QTimer(this)) {
    setObjectName(QStringLiteral("progress_ring"));
    setFixedSize(diameter, diameter);
    setAccessibleName(QStringLiteral("Cargando"));
    _timer->setInterval(16);
    connect(_timer, &QTimer::timeout, this, [this] {
        // 60 ticks make one turn, about one second.
        _angle = (_angle + 6) % 360;
        update();
    });
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke is a tenth of the width, at least 3: a 40-pixel ring gets 4.
    const int pen = qMax(3, width() / 10);
    QPen arc(AppTheme::current().scheme().primary, pen, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arc);
    const QRectF r = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // drawArc takes sixteenths of a degree; the negated angle makes the arc turn clockwise.
    p.drawArc(r, -_angle * 16, 270 * 16);
}

void ProgressRing::showEvent(QShowEvent* event) {
    _timer->start();
    QWidget::showEvent(event);
}

void ProgressRing::hideEvent(QHideEvent* event) {
    _timer->stop();
    QWidget::hideEvent(event);
}

}  // namespace kovalta
