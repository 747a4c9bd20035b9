// Draws the application icon (a wallet on the brand colour) at each size and
// writes PNGs plus a multi-size .ico (PNG-compressed entries).
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {
QImage draw(int size, const QString& family) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const qreal margin = size * 0.04;
    shape.addRoundedRect(QRectF(margin, margin, size - 2 * margin, size - 2 * margin), size * 0.22, size * 0.22);
    QLinearGradient gradient(0, 0, size, size);
    gradient.setColorAt(0, QColor(0x1A, 0x6B, 0xB0));
    gradient.setColorAt(1, QColor(0x0F, 0x4C, 0x81));
    p.fillPath(shape, gradient);
    QFont font(family);
    font.setPixelSize(static_cast<int>(size * 0.62));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("account_balance_wallet"));
    return image;
}
}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "uso: %s CARPETA FUENTE TAMAÑO...\n", argv[0]);
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[2]));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        std::fprintf(stderr, "no se pudo cargar la fuente %s\n", argv[2]);
        return 1;
    }

    QList<QPair<int, QByteArray>> entries;
    for (int i = 3; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        const QImage image = draw(size, families.first());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        QFile out(QStringLiteral("%1/kovalta-%2.png").arg(outDir).arg(size));
        if (!out.open(QIODevice::WriteOnly) || out.write(png) != png.size()) return 1;
        entries.append({size, png});
    }

    QFile ico(outDir + QStringLiteral("/kovalta.ico"));
    if (!ico.open(QIODevice::WriteOnly)) return 1;
    QDataStream s(&ico);
    s.setByteOrder(QDataStream::LittleEndian);
    s << quint16(0) << quint16(1) << quint16(entries.size());
    quint32 offset = 6 + 16 * entries.size();
    for (const auto& [size, png] : entries) {
        s << quint8(size >= 256 ? 0 : size) << quint8(size >= 256 ? 0 : size) << quint8(0) << quint8(0)
          << quint16(1) << quint16(32) << quint32(png.size()) << offset;
        offset += png.size();
    }
    for (const auto& entry : entries) s.writeRawData(entry.second.constData(), entry.second.size());
    return 0;
}
