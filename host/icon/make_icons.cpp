// Draws the application icon (a wallet on the brand colour): PNGs at each size,
// the same shapes as a scalable SVG, and a multi-size .ico (PNG-compressed
// entries, 256 pixels at most).
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// Side of the square every shape is built in; each PNG scales it to its pixel size, and the SVG
// uses it as its viewBox.
constexpr qreal kDesignSize = 512;
// Start and end stops of the diagonal background gradient, shared by the PNG and SVG outputs.
const QColor kGradientStart(0x1A, 0x6B, 0xB0);
const QColor kGradientEnd(0x0F, 0x4C, 0x81);

// Outlines only, with no font or colour, so the same geometry feeds both raster and vector output.
struct IconShapes {
    QPainterPath background;
    QPainterPath glyph;
};

// Both shapes at the design size; every output scales them.
IconShapes shapes(const QString& family) {
    IconShapes icon;
    // A 4% inset on each side and corners of 22% of the design size: 20.48 and 112.64 units at
    // 512.
    const qreal margin = kDesignSize * 0.04;
    icon.background.addRoundedRect(QRectF(margin, margin, kDesignSize - 2 * margin, kDesignSize - 2 * margin),
                                   kDesignSize * 0.22, kDesignSize * 0.22);
    QFont font(family);
    // 62% of the design size, truncated: 317.44 becomes 317 pixels.
    font.setPixelSize(static_cast<int>(kDesignSize * 0.62));
    const QString ligature = QStringLiteral("account_balance_wallet");
    const QFontMetricsF metrics(font);
    // Centred as the text's advance and line height, like QPainter::drawText with Qt::AlignCenter.
    const QPointF baseline((kDesignSize - metrics.horizontalAdvance(ligature)) / 2,
                           (kDesignSize - metrics.height()) / 2 + metrics.ascent());
    // addText turns the text into outlines, so the outputs built from it need no font.
    icon.glyph.addText(baseline, font, ligature);
    return icon;
}

QImage drawPng(const IconShapes& icon, int size) {
    // The image starts fully transparent, so the corners outside the rounded rectangle stay
    // see-through.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps design units to pixels, for example 32/512 = 0.0625 for a 32-pixel icon; the gradient
    // and both paths scale with it.
    p.scale(size / kDesignSize, size / kDesignSize);
    QLinearGradient gradient(0, 0, kDesignSize, kDesignSize);
    gradient.setColorAt(0, kGradientStart);
    gradient.setColorAt(1, kGradientEnd);
    p.fillPath(icon.background, gradient);
    p.fillPath(icon.glyph, Qt::white);
    return image;
}

// QPainterPath stores a cubic as a CurveTo element followed by two CurveToData elements, so that
// branch consumes three elements at once; coordinates are written with two decimals.
QString svgPathData(const QPainterPath& path) {
    QString d;
    auto number = [](qreal value) { return QString::number(value, 'f', 2); };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            d += QStringLiteral("M%1 %2").arg(number(e.x), number(e.y));
        } else if (e.isLineTo()) {
            d += QStringLiteral("L%1 %2").arg(number(e.x), number(e.y));
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            d += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                     .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(end.x), number(end.y));
            i += 2;
        }
    }
    return d;
}

QByteArray drawSvg(const IconShapes& icon) {
    const QString size = QString::number(kDesignSize);
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n"
               "  <defs>\n"
               "    <linearGradient id=\"brand\" x1=\"0\" y1=\"0\" x2=\"%1\" y2=\"%1\" "
               "gradientUnits=\"userSpaceOnUse\">\n"
               "      <stop offset=\"0\" stop-color=\"%2\"/>\n"
               "      <stop offset=\"1\" stop-color=\"%3\"/>\n"
               "    </linearGradient>\n"
               "  </defs>\n"
               "  <path fill=\"url(#brand)\" d=\"%4\"/>\n"
               "  <path fill=\"#ffffff\" fill-rule=\"%5\" d=\"%6\"/>\n"
               "</svg>\n")
        .arg(size, kGradientStart.name(), kGradientEnd.name(), svgPathData(icon.background),
             icon.glyph.fillRule() == Qt::WindingFill ? QStringLiteral("nonzero") : QStringLiteral("evenodd"),
             svgPathData(icon.glyph))
        .toUtf8();
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile out(path);
    // False when the file cannot be opened or when fewer bytes than the content were written.
    return out.open(QIODevice::WriteOnly) && out.write(content) == content.size();
}

}  // namespace

int main(int argc, char** argv) {
    // A GUI application object must exist before fonts can be registered or text laid out.
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "uso: %s CARPETA FUENTE TAMAÑO...\n", argv[0]);
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    // When the font cannot be loaded, the id yields no families, which is the check below.
    const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[2]));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        std::fprintf(stderr, "no se pudo cargar la fuente %s\n", argv[2]);
        return 1;
    }
    const IconShapes icon = shapes(families.first());
    if (!writeFile(outDir + QStringLiteral("/kovalta.svg"), drawSvg(icon))) return 1;

    QList<QPair<int, QByteArray>> icoEntries;
    for (int i = 3; i < argc; ++i) {
        // A size that is not a number parses as 0.
        const int size = QString::fromLatin1(argv[i]).toInt();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        drawPng(icon, size).save(&buffer, "PNG");
        if (!writeFile(QStringLiteral("%1/kovalta-%2.png").arg(outDir).arg(size), png)) return 1;
        // Larger sizes still get their own PNG file but stay out of the .ico.
        if (size <= 256) icoEntries.append({size, png});
    }

    QFile ico(outDir + QStringLiteral("/kovalta.ico"));
    if (!ico.open(QIODevice::WriteOnly)) return 1;
    QDataStream s(&ico);
    s.setByteOrder(QDataStream::LittleEndian);
    // ICO header: reserved 0, type 1 for an icon, then the number of images.
    s << quint16(0) << quint16(1) << quint16(icoEntries.size());
    // Images follow the 6-byte header and one 16-byte entry per image; with three entries, the
    // first image starts at byte 54.
    quint32 offset = 6 + 16 * icoEntries.size();
    for (const auto& [size, png] : icoEntries) {
        // A width and height of 0 mean 256 in this format; then colour count and reserved 0, one
        // plane, 32 bits per pixel, the PNG's byte size and its offset.
        s << quint8(size >= 256 ? 0 : size) << quint8(size >= 256 ? 0 : size) << quint8(0) << quint8(0) << quint16(1)
          << quint16(32) << quint32(png.size()) << offset;
        offset += png.size();
    }
    // Written in directory order, the same order the offsets were summed in.
    for (const auto& entry : icoEntries) s.writeRawData(entry.second.constData(), entry.second.size());
    return 0;
}
