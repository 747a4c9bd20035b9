#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace kovalta {

// Type relative to the application font, so that the user's size setting
// still scales it: `scale` 1.0 is the body size.
inline void setTextStyle(QWidget* widget, qreal scale, QFont::Weight weight = QFont::Normal, bool italic = false) {
    QFont f = widget->font();
    f.setPointSizeF(QFont().pointSizeF() * scale);
    f.setWeight(weight);
    f.setItalic(italic);
    widget->setFont(f);
}

// A colour of meaning (status, over budget) for a label's own text.
inline void setTextColor(QWidget* widget, const QColor& color) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    widget->setPalette(p);
}

}  // namespace kovalta
