#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovalta::testing {

// A CFDI 4.0 invoice as suppliers' portals send it, with what the import checks.
struct CfdiSample {
    std::optional<QString> uuid = QStringLiteral("0E4D7C1B-2A3F-4B5C-8D9E-112233445566");  // none: no stamp
    QString tipo = QStringLiteral("I");
    QString fecha = QStringLiteral("2026-06-02T13:10:00");
    QString total = QStringLiteral("1160.00");
    QString emisor = QStringLiteral("Hotel Camino Real");
    QString concepto = QStringLiteral("Hospedaje habitación sencilla");
    QString rfcReceptor = QStringLiteral("KOV200101XY9");
    bool addenda = false;
};
QByteArray cfdiXml(const CfdiSample& sample);

// A SAT retention certificate: an XML of the SAT that is no invoice.
QByteArray retentionCertificateXml(const QString& uuid);

// A one-page PDF whose text holds the given lines (in Helvetica).
QByteArray pdfWithText(const QStringList& lines);

// A ZIP of the given entries (name, content), written with libzip.
void writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries);

// "a1b2c3d4-…-0000000000nn": a distinct fiscal UUID per number.
QString sampleUuid(int n);

}  // namespace kovalta::testing
