// kovalta-cfdi FILE...: reads CFDI invoices with the client's own parser and
// prints one JSON object per file, in order. Exit status: 0 when every file
// was read, 1 when any was refused, 2 on bad usage.
#include "core/common/dates.h"
#include "core/platform/local_time_zone.h"
#include "features/expenses/domain/services/cfdi_parser_service.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace kovalta;
using namespace Qt::Literals::StringLiterals;

namespace {

const char* const kUsage =
    "Uso: kovalta-cfdi ARCHIVO.xml...\n"
    "Lee facturas CFDI y escribe en formato JSON, por cada archivo y en el mismo orden,\n"
    "los datos encontrados y la categoría sugerida, o el error que impidió leerlo.\n"
    "Estado de salida: 0 si se leyeron todos, 1 si alguno falló, 2 si el uso es incorrecto.\n";

// An empty optional becomes a JSON null rather than a missing key.
QJsonValue orNull(const std::optional<QString>& value) { return value ? QJsonValue(*value) : QJsonValue(); }

// Every field is written even when absent, with absent optionals as null, so each result object
// has the same keys; fecha is formatted with toIso8601.
QJsonObject invoiceJson(const CfdiInvoiceData& d) {
    return {
        {u"uuid"_s, orNull(d.uuid())},
        {u"fecha"_s, d.fecha() ? QJsonValue(toIso8601(*d.fecha())) : QJsonValue()},
        {u"total"_s, d.total() ? QJsonValue(*d.total()) : QJsonValue()},
        {u"rfcEmisor"_s, orNull(d.rfcEmisor())},
        {u"nombreEmisor"_s, orNull(d.nombreEmisor())},
        {u"version"_s, orNull(d.version())},
        {u"descripcion"_s, orNull(d.descripcion())},
        {u"categoriaSugerida"_s, d.categoriaSugerida()},
        {u"subcategoriaSugerida"_s, d.subcategoriaSugerida()},
        {u"rutaArchivo"_s, d.rutaArchivo()},
        {u"datosEncontrados"_s, QJsonArray::fromStringList(d.datosEncontrados())},
        {u"datosFaltantes"_s, QJsonArray::fromStringList(d.datosFaltantes())},
        {u"proveedorDisplay"_s, d.proveedorDisplay()},
    };
}

// The error object sits under "error" next to the file path, so callers can tell failures from
// invoices by that key.
QJsonObject errorJson(const QString& file, const QString& code, const QString& message,
                      const std::optional<QString>& details) {
    return {{u"file"_s, file},
            {u"error"_s, QJsonObject{{u"code"_s, code}, {u"message"_s, message}, {u"details"_s, orNull(details)}}}};
}

}  // namespace

int main(int argc, char** argv) {
    platform::pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    QStringList files;
    bool optionsEnded = false;
    // mid(1) skips the program name.
    for (const QString& argument : app.arguments().mid(1)) {
        // After "--", every argument is taken as a file, even one that starts with '-'.
        if (!optionsEnded && argument == u"--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == u"-h" || argument == u"--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!optionsEnded && argument.startsWith(u'-') && argument != u"-") {
            std::fprintf(stderr, "kovalta-cfdi: opción desconocida: %s\n%s", qPrintable(argument), kUsage);
            return 2;
        } else {
            files << argument;
        }
    }
    // With no files given, the usage goes to stderr and the exit status is 2.
    if (files.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    QJsonArray results;
    bool allRead = true;
    for (const QString& file : files) {
        try {
            // Only CfdiParserException is caught here, so a refused file is recorded and the loop
            // goes on with the rest.
            results.append(invoiceJson(CfdiParserService::instance().parseLocalFile(file)));
        } catch (const CfdiParserException& e) {
            allRead = false;
            results.append(errorJson(file, cfdiErrorCodeName(e.code()), e.message(), e.details()));
        }
    }
    // Results are collected first and then written once, as a single indented JSON array in
    // argument order.
    const QByteArray json = QJsonDocument(results).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, std::size_t(json.size()), stdout);
    // Exit status 1 means at least one file was refused, even though the others were printed.
    return allRead ? 0 : 1;
}
