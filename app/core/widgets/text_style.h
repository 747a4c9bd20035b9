#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace kovalta {

// The application's type sizes, each relative to the body size: the
// application font, so that the user's size setting still scales them all.
enum class TextSize {
    caption,    // badges and captions under a value
    bodySmall,  // notes, paths and the headings of a summary
    body,
    subtitle,  // card and section titles, amounts
    title,     // a dialog's or a detail's main name
    headline,  // the initial in a large avatar
    display,   // a screen's title, a metric's figure
};

constexpr qreal textScale(TextSize size) {
    switch (size) {
    case TextSize::caption: return 0.85;
    case TextSize::bodySmall: return 0.92;
    case TextSize::body: return 1.0;
    case TextSize::subtitle: return 1.1;
    case TextSize::title: return 1.35;
    case TextSize::headline: return 1.6;
    case TextSize::display: return 1.85;
    }
    return 1.0;
}

// `font` at `size`, taking the font's own size as the body size.
inline QFont sizedFont(QFont font, TextSize size) {
    font.setPointSizeF(font.pointSizeF() * textScale(size));
    return font;
}

inline void setTextStyle(QWidget* widget, TextSize size, QFont::Weight weight = QFont::Normal, bool italic = false) {
    QFont f = widget->font();
    f.setPointSizeF(QFont().pointSizeF() * textScale(size));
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
