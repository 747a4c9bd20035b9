#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;
class QRect;

namespace kovalta {

// The audit cards' colours of meaning, from the theme's status colours.
struct AuditColors {
    QColor green, onGreen, blueGrey, onBlueGrey, amberBackground, amberText, greyBackground, greyText, errorText,
        errorBackground;

    static AuditColors current();
};

// A rounded pill of text, with an icon before it when `icon` is given.
struct Pill {
    QString text;
    QColor foreground;
    QColor background;
    QString icon = {};

    int width(const QFont& font) const;
    // Paints it with its left edge at x, centred on centreY; answers its right edge.
    int paint(QPainter& painter, int x, int centreY, const QFont& font) const;
};

void paintIcon(QPainter& painter, const QRect& box, const QString& icon, const QColor& color, int size);

}  // namespace kovalta
