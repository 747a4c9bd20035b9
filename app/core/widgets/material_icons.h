#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QLabel;

namespace kovalta {

// The embedded Material Icons font, drawn by ligature name ("flight_takeoff").
class MaterialIcons {
public:
    static void loadFont();
    static QFont font(int pixelSize);
    static QIcon icon(const QString& name, const QColor& color, int pixelSize = 24);
    static QPixmap pixmap(const QString& name, const QColor& color, int pixelSize = 24, qreal devicePixelRatio = 1.0);
    // A label that shows one glyph.
    static QLabel* label(const QString& name, const QColor& color, int pixelSize = 24, QWidget* parent = nullptr);
};

// A glyph centred in a square tinted with the primary container colour
// (the "iconBadge" role), `size` logical pixels wide.
QLabel* iconBadge(const QString& name, int size, int glyphSize, QWidget* parent);

}  // namespace kovalta
