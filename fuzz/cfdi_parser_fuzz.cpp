// libFuzzer target for the CFDI reader: any bytes go through the strict
// UTF-8 decoding and the parser. Besides crashes, hangs and leaks it checks
// that a parsed invoice always carries a category and subcategory of the
// catalogue. Built by scripts/fuzz-cfdi, never by the normal build.
#include "core/constants/app_constants.h"
#include "features/expenses/domain/services/cfdi_parser_service.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>

using namespace kovalta;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QString text;
    try {
        text = CfdiParserService::decodeXmlBytes(bytes);
    } catch (const CfdiParserException& e) {
        if (e.code() != CfdiErrorCode::malformedXml || !e.details()) std::abort();
        // Still give the parser the text a lenient decoding makes of it.
        text = QString::fromUtf8(bytes);
    }
    try {
        const CfdiInvoiceData invoice = CfdiParserService::instance().parseXmlString(text, QStringLiteral("fuzz.xml"));
        const QString& category = invoice.categoriaSugerida();
        if (!AppConstants::expenseCategories.contains(category) ||
            !AppConstants::getSubcategoriesFor(category).contains(invoice.subcategoriaSugerida()) ||
            invoice.proveedorDisplay().isEmpty() || invoice.datosEncontrados().size() + invoice.datosFaltantes().size() < 4) {
            std::fprintf(stderr, "invariant broken: %s / %s\n", qPrintable(category),
                         qPrintable(invoice.subcategoriaSugerida()));
            std::abort();
        }
    } catch (const CfdiParserException& e) {
        if (e.message().isEmpty()) std::abort();
    }
    return 0;
}
