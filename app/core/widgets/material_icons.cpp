/*
 * Draws glyphs of an embedded icon font by ligature name. The font is registered once, on first
 * use, and its family name is cached in a function-local static; font(), pixmap(), icon() and
 * label() all build on that, and iconBadge() puts a label() glyph in a themed square.
 */
#include "core/widgets/material_icons.h"

#include "core/theme/app_theme.h"
#include "core/widgets/plain_label.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>

namespace kovalta {

namespace {
QString& family() {
    static QString name;
    return name;
}
}  // namespace

void MaterialIcons::loadFont() {
    // A non-empty cached family means the font resource was already registered.
    if (!family().isEmpty()) return;
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    const auto families = QFontDatabase::applicationFontFamilies(id);
    // When registration fails the family list is empty, and the family is then looked up by its
    // plain name.
    family() = families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
}

QFont MaterialIcons::font(int pixelSize) {
    loadFont();
    QFont f(family());
    f.setPixelSize(pixelSize);
    // Without font merging, Qt does not draw missing glyphs with letters from another font.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QPixmap MaterialIcons::pixmap(const QString& name, const QColor& color, int pixelSize, qreal devicePixelRatio) {
    // The backing store is in device pixels: 24 at ratio 2 gives 48x48, drawn as 24 logical
    // pixels.
    QPixmap pm(QSize(pixelSize, pixelSize) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color);
    painter.setFont(font(pixelSize));
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, name);
    return pm;
}

QIcon MaterialIcons::icon(const QString& name, const QColor& color, int pixelSize) {
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QIcon icon(pixmap(name, color, pixelSize, ratio));
    QColor disabled = color;
    // The disabled copy is the same glyph at 38% opacity.
    disabled.setAlphaF(0.38f);
    icon.addPixmap(pixmap(name, disabled, pixelSize, ratio), QIcon::Disabled);
    return icon;
}

QLabel* MaterialIcons::label(const QString& name, const QColor& color, int pixelSize, QWidget* parent) {
    auto* l = plainLabel(parent);
    l->setPixmap(pixmap(name, color, pixelSize, qGuiApp ? qGuiApp->devicePixelRatio() : 1.0));
    l->setFixedSize(pixelSize, pixelSize);
    return l;
}

QLabel* iconBadge(const QString& name, int size, int glyphSize, QWidget* parent) {
    auto* badge = MaterialIcons::label(name, AppTheme::current().scheme().onPrimaryContainer, glyphSize, parent);
    badge->setProperty("role", QStringLiteral("iconBadge"));
    // The fixed size set by label() is replaced by the badge size, and centring keeps the smaller
    // glyph in the middle of the square.
    badge->setFixedSize(size, size);
    badge->setAlignment(Qt::AlignCenter);
    return badge;
}

}  // namespace kovalta
