// libFuzzer target for the CFDI reader: any bytes go through both entry
// points, the UTF-8 one (as files are read) and the text one after a lenient
// decoding. Besides crashes, hangs and leaks it checks that a parsed invoice
// always carries a category and subcategory of the catalogue, and that valid
// UTF-8 reads the same through both. Built by scripts/fuzz-cfdi, never by the
// normal build.
#include "core/constants/app_constants.h"
#include "features/expenses/domain/services/cfdi_parser_service.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

using namespace kovalta;

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// What an entry point made of the input: the invoice's key fields, or the error code.
struct Reading {
    std::optional<CfdiErrorCode> error;
    QStringList fields;
    bool operator==(const Reading&) const = default;
};

template <typename Parse>
Reading read(Parse parse) {
    try {
        const CfdiInvoiceData invoice = parse();
        const QString& category = invoice.categoriaSugerida();
        if (!AppConstants::expenseCategories.contains(category) ||
            !AppConstants::getSubcategoriesFor(category).contains(invoice.subcategoriaSugerida()))
            broken("category outside the catalogue");
        if (invoice.proveedorDisplay().isEmpty() ||
            invoice.datosEncontrados().size() + invoice.datosFaltantes().size() < 4)
            broken("incomplete record");
        return {std::nullopt, QStringList{invoice.uuid().value_or(QString()), invoice.rfcEmisor().value_or(QString()),
                                          category, invoice.subcategoriaSugerida()} +
                                  invoice.datosEncontrados() + invoice.datosFaltantes()};
    } catch (const CfdiParserException& e) {
        if (e.message().isEmpty()) broken("error without a message");
        return {e.code(), {}};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const CfdiParserService& parser = CfdiParserService::instance();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QString source = QStringLiteral("fuzz.xml");
    const Reading fromBytes = read([&] { return parser.parseXmlString(bytes, source); });

    const QByteArray raw = QByteArray::fromRawData(bytes.data(), qsizetype(size));
    std::optional<QString> decoded;
    try {
        decoded = CfdiParserService::decodeXmlBytes(raw);
    } catch (const CfdiParserException& e) {
        if (e.code() != CfdiErrorCode::malformedXml || !e.details()) broken("decoding error without details");
    }
    // Still give the text entry point what a lenient decoding makes of the bytes.
    const QString text = decoded ? *decoded : QString::fromUtf8(raw);
    const Reading fromText = read([&] { return parser.parseXmlString(text, source); });
    if (decoded && fromBytes != fromText) broken("the two entry points disagree");
    if (!decoded && fromBytes.error != CfdiErrorCode::malformedXml) broken("invalid UTF-8 accepted");
    return 0;
}
