/*
 * Turns CFDI invoice XML into a CfdiInvoiceData record: it lists which fields were found or are
 * missing, and suggests an expense category. Bytes come from a picked file, a path or a string.
 * The read is capped at kMaxXmlBytes and checked as strict UTF-8. pugixml then parses the text in
 * place, and _parseDocument reads the root, issuer, stamp and line items through the
 * namespace-blind lookups at the end of the file. Every failure leaves as a CfdiParserException
 * whose code tells empty, malformed or non-CFDI input apart. Parsed fields stay UTF-8 views into
 * the pugixml document, so they must be turned into QStrings before that document is destroyed.
 */
#include "features/expenses/domain/services/cfdi_parser_service.h"

#include "core/common/dates.h"
#include "features/expenses/domain/services/cfdi_text.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QStringBuilder>
#include <QThreadPool>
#include <QCoroFuture>

#include <pugixml.hpp>

#include <cstdint>
#include <exception>
#include <cstring>
#include <memory>

namespace kovalta {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kReadFailure = u"No se pudo leer el archivo XML (error de acceso o codificación)."_s;
const QString kSyntaxError = u"El archivo XML contiene errores de sintaxis o está mal formado."_s;
const QString kParserFailure = u"Error al interpretar el contenido XML."_s;

// Only statuses that describe the text itself count as syntax errors and get a line and column.
// Success, I/O, memory and internal statuses fall to the generic parser failure in _load.
bool isSyntaxError(pugi::xml_parse_status status) {
    switch (status) {
    case pugi::status_ok:
    case pugi::status_file_not_found:
    case pugi::status_io_error:
    case pugi::status_out_of_memory:
    case pugi::status_internal_error: return false;
    default: return true;
    }
}

// "Error parsing start element tag at line 3, column 14": where an accountant
// can look in the file.
QString describeSyntaxError(const char* description, std::string_view utf8, std::ptrdiff_t offset) {
    // An offset outside [0, size] cannot be placed in the text, so the bare pugixml description is
    // returned instead.
    const QString text = QString::fromUtf8(description);
    if (offset < 0 || std::size_t(offset) > utf8.size()) return text;
    const auto [line, column] = cfdi_text::lineAndColumn(utf8.substr(0, std::size_t(offset)));
    return u"%1 at line %2, column %3"_s.arg(text).arg(line).arg(column);
}

CfdiParserException emptyFile() {
    return CfdiParserException(CfdiErrorCode::emptyFile, u"El archivo XML está completamente vacío."_s);
}

// The size is passed explicitly, so embedded NUL bytes do not cut the conversion short.
QString utf8ToQString(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

std::optional<QString> toQString(const std::optional<std::string_view>& text) {
    if (!text) return std::nullopt;
    return utf8ToQString(*text);
}

constexpr qint64 kMaxXmlBytes = CfdiParserService::kMaxXmlBytes;

[[noreturn]] void throwTooLarge(const QString& path) {
    throw CfdiParserException(CfdiErrorCode::malformedXml, kReadFailure,
                              FileSystemError(u"File too large (over %1 bytes)"_s.arg(kMaxXmlBytes), path).toString());
}

QByteArray readFileBytes(const QString& path) {
    QFile file(path);
    const QFileInfo info(path);
    // A directory is reported as "Is a directory" rather than through whatever open() would say
    // about it.
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        const QString reason = info.isDir() ? u"Is a directory"_s : file.errorString();
        throw CfdiParserException(CfdiErrorCode::malformedXml, kReadFailure, FileSystemError(reason, path).toString());
    }
    if (file.size() > kMaxXmlBytes) throwTooLarge(path);
    // Devices and pipes report no size: never read past the limit.
    QByteArray bytes = file.read(kMaxXmlBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw CfdiParserException(CfdiErrorCode::malformedXml, kReadFailure,
                                  FileSystemError(file.errorString(), path).toString());
    if (bytes.size() > kMaxXmlBytes) throwTooLarge(path);
    return bytes;
}

struct ReadOutcome {
    QByteArray bytes;
    std::exception_ptr error;
};

// Runs on a pool thread and never lets an exception escape. Parser errors travel as they are, and
// other std::exceptions become a malformedXml read failure; the coroutine rethrows either on its
// own thread.
ReadOutcome readPickedFile(const platform::PickedFile& file) {
    try {
        // A path that no longer exists falls back to the picked bytes. Those bytes get the same
        // size limit as a file on disk.
        const bool onDisk = !file.path.isEmpty() && QFileInfo::exists(file.path);
        if (!onDisk && file.bytes.size() > kMaxXmlBytes) throwTooLarge(file.name);
        return {onDisk ? readFileBytes(file.path) : file.bytes, nullptr};
    } catch (const CfdiParserException&) {
        return {QByteArray(), std::current_exception()};
    } catch (const std::exception& e) {
        return {QByteArray(), std::make_exception_ptr(CfdiParserException(CfdiErrorCode::malformedXml, kReadFailure,
                                                                          QString::fromUtf8(e.what())))};
    }
}

std::string_view viewOf(const QByteArray& bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }

// Throws the read failure at the first invalid byte; offsets count from the
// start of the file, `skipped` bytes before `bytes`.
void checkUtf8(std::string_view bytes, std::size_t skipped) {
    if (const auto bad = cfdi_text::firstInvalidUtf8Byte(bytes))
        throw CfdiParserException(
            CfdiErrorCode::malformedXml, kReadFailure,
            FormatError(u"Invalid UTF-8 byte (at offset %1)"_s.arg(qsizetype(*bad + skipped))).toString());
}

}  // namespace

QString cfdiErrorCodeName(CfdiErrorCode code) {
    switch (code) {
    case CfdiErrorCode::emptyFile: return u"emptyFile"_s;
    case CfdiErrorCode::malformedXml: return u"malformedXml"_s;
    case CfdiErrorCode::notCfdi: return u"notCfdi"_s;
    }
    return {};
}

QString CfdiParserException::toString() const {
    // Empty details count as none, so the result is never "message ()".
    if (_details && !_details->isEmpty()) return u"%1 (%2)"_s.arg(message(), *_details);
    return message();
}

const CfdiParserService& CfdiParserService::instance() {
    // A function-local static: C++ initializes it once, even when the first calls come from
    // several threads.
    static const CfdiParserService service;
    return service;
}

QString CfdiParserService::decodeXmlBytes(const QByteArray& bytes) {
    const std::string_view view = viewOf(bytes);
    const std::size_t bom = cfdi_text::utf8BomLength(view);
    // The BOM length is passed as `skipped` so the reported offset counts from the start of the
    // file. For example, a bad byte at index 5 after a BOM is reported at offset 8.
    checkUtf8(view.substr(bom), bom);
    return utf8ToQString(view.substr(bom));
}

QCoro::Task<CfdiInvoiceData> CfdiParserService::parsePickedFile(platform::PickedFile file) const {
    // Computed before `file` is moved into the worker lambda below; afterwards its path and name
    // would be empty.
    const QString sourcePath = file.path.isEmpty() ? file.name : file.path;
    // Files may sit on slow or network drives: read them off the UI thread.
    auto promise = std::make_shared<QPromise<ReadOutcome>>();
    QFuture<ReadOutcome> reading = promise->future();
    // The shared_ptr keeps the promise alive in the worker until finish() runs, even if the
    // coroutine is destroyed first.
    promise->start();
    QThreadPool::globalInstance()->start([promise, file = std::move(file)] {
        promise->addResult(readPickedFile(file));
        promise->finish();
    });
    const ReadOutcome outcome = co_await reading;
    // The error is rethrown here, on the awaiting side, so callers catch it like a synchronous
    // parse error.
    if (outcome.error) std::rethrow_exception(outcome.error);
    co_return parseXmlString(viewOf(outcome.bytes), sourcePath);
}

CfdiInvoiceData CfdiParserService::parseLocalFile(const QString& path) const {
    return parseXmlString(viewOf(readFileBytes(path)), path);
}

CfdiInvoiceData CfdiParserService::parseXmlString(const QString& xml, const QString& sourcePath) const {
    // Blankness is checked on the QString, before any encoding, so text made only of spaces and
    // U+FEFF is reported as emptyFile.
    if (cfdi_text::isBlank(xml)) throw emptyFile();
    QByteArray buffer = xml.toUtf8();
    // The copy shares its data with `buffer` until buffer.data() detaches it below. From then on
    // `original` keeps the untouched text that error positions are counted against.
    const QByteArray original = buffer;  // the parse changes the buffer; errors point into the text
    // A leading U+FEFF in the QString becomes the three BOM bytes after toUtf8 and is skipped
    // here.
    const std::size_t bom = cfdi_text::utf8BomLength(viewOf(original));
    pugi::xml_document document;
    _load(document, buffer.data() + bom, std::size_t(buffer.size()) - bom, viewOf(original).substr(bom));
    return _parseDocument(document, sourcePath);
}

CfdiInvoiceData CfdiParserService::parseXmlString(std::string_view utf8, const QString& sourcePath) const {
    // pugixml parses in place, so it gets a copy of its own; the check runs
    // on that copy, which the copying has just brought into the cache.
    const std::size_t bom = cfdi_text::utf8BomLength(utf8);
    const std::string_view text = utf8.substr(bom);
    const auto buffer = std::make_unique_for_overwrite<char[]>(text.size());
    std::memcpy(buffer.get(), text.data(), text.size());
    // This check must run before isBlank, which assumes valid UTF-8.
    checkUtf8(std::string_view(buffer.get(), text.size()), bom);
    // Empty input (size 0) also ends here as emptyFile, after the zero-length copy.
    if (cfdi_text::isBlank(text)) throw emptyFile();
    pugi::xml_document document;
    _load(document, buffer.get(), text.size(), text);
    return _parseDocument(document, sourcePath);
}

void CfdiParserService::_load(pugi::xml_document& document, char* buffer, std::size_t size, std::string_view original) {
    // Never reads DTDs, fetches external entities or expands custom ones.
    pugi::xml_parse_result result;
    try {
        // The document keeps pointers into `buffer`, so the buffer must outlive every use of the
        // document.
        result = document.load_buffer_inplace(buffer, size, pugi::parse_default, pugi::encoding_utf8);
    } catch (const std::exception& e) {
        // Exceptions thrown from inside pugixml, such as a failed allocation, become a parser
        // failure with the library's message as details.
        throw CfdiParserException(CfdiErrorCode::malformedXml, kParserFailure, QString::fromUtf8(e.what()));
    }
    if (!result) {
        if (!isSyntaxError(result.status))
            throw CfdiParserException(CfdiErrorCode::malformedXml, kParserFailure,
                                      QString::fromUtf8(result.description()));
        throw CfdiParserException(CfdiErrorCode::malformedXml, kSyntaxError,
                                  describeSyntaxError(result.description(), original, result.offset));
    }
    // pugixml tolerates several top-level elements; a well-formed document has one.
    const pugi::xml_node secondRoot = document.document_element().next_sibling();
    for (pugi::xml_node extra = secondRoot; extra; extra = extra.next_sibling()) {
        if (extra.type() != pugi::node_element) continue;
        // offset_debug counts within the parsed buffer, which holds the same bytes as `original`,
        // so the position lands on the extra element.
        throw CfdiParserException(CfdiErrorCode::malformedXml, kSyntaxError,
                                  describeSyntaxError("More than one root element", original, extra.offset_debug()));
    }
}

CfdiInvoiceData CfdiParserService::_parseDocument(const pugi::xml_node& document, const QString& sourcePath) const {
    // Only direct children of the document are searched, so <Comprobante> must be the root element
    // under any prefix.
    const pugi::xml_node comprobante = _findElement(document, "Comprobante");
    if (!comprobante)
        throw CfdiParserException(CfdiErrorCode::notCfdi,
                                  u"El archivo no contiene el elemento raíz <Comprobante> del SAT."_s);

    // Fields stay UTF-8 views into the document; only what the record keeps
    // becomes a QString, once.
    CfdiInvoiceFields f;
    f.rutaArchivo = sourcePath;
    QStringList& found = f.datosEncontrados;
    QStringList& missing = f.datosFaltantes;
    found.reserve(6);

    const auto [version, fecha, total, tipo, formaPago, metodoPago] =
        _getAttributes<6>(comprobante, {"Version", "Fecha", "Total", "TipoDeComprobante", "FormaPago", "MetodoPago"});
    f.tipoDeComprobante = toQString(tipo);
    if (const pugi::xml_node receptor = _findElement(comprobante, "Receptor"))
        f.rfcReceptor = toQString(_getAttribute(receptor, {"Rfc", "rfc"}));

    f.version = toQString(version);
    f.formaPago = toQString(formaPago);
    f.metodoPago = toQString(metodoPago);
    if (f.version)
        found << QString(u"Versión CFDI: " % *f.version);
    else
        missing << u"Versión CFDI"_s;

    if (fecha) {
        // A Fecha that is present but cannot be parsed is reported differently from a missing one,
        // so the user knows the attribute exists.
        f.fecha = tryParseIso8601Utf8(*fecha);
        if (f.fecha)
            found << QString(u"Fecha: " % formatDate(*f.fecha));
        else
            missing << u"Fecha (formato no reconocido)"_s;
    } else {
        missing << u"Fecha"_s;
    }

    if (total) {
        // For example, Total="1160" parses to 1160.0 and is listed as "Total: $1160.00";
        // Total="1,160" is rejected as non-numeric.
        f.total = cfdi_text::parseDecimal(*total);
        if (f.total)
            found << QString(u"Total: $" % cfdi_text::formatFixed2(*f.total));
        else
            missing << u"Total (formato numérico inválido)"_s;
    } else {
        missing << u"Total"_s;
    }

    std::optional<std::string_view> rfcEmisor, nombreEmisor;
    if (const pugi::xml_node emisor = _findElement(comprobante, "Emisor")) {
        const auto issuer = _getAttributes<2>(emisor, {"Rfc", "Nombre"});
        rfcEmisor = issuer[0];
        nombreEmisor = issuer[1];
        f.rfcEmisor = toQString(rfcEmisor);
        f.nombreEmisor = toQString(nombreEmisor);
        // The issuer's name is preferred. A bare RFC still counts as found, but the missing name
        // is listed.
        if (f.nombreEmisor) {
            found << QString(u"Emisor: " % *f.nombreEmisor);
        } else if (f.rfcEmisor) {
            found << QString(u"RFC Emisor: " % *f.rfcEmisor);
            missing << u"Nombre / Razón Social del Emisor"_s;
        } else {
            missing << u"Datos del Emisor"_s;
        }
    } else {
        missing << u"Emisor"_s;
    }

    // The stamp is looked for anywhere below the root, not only among its direct children.
    const pugi::xml_node timbre = _findDescendant(comprobante);
    const auto uuid = timbre ? _getAttribute(timbre, {"UUID", "uUID"}) : std::nullopt;
    if (uuid) {
        // Stored upper-cased, so the same UUID written in either case compares equal.
        f.uuid = cfdi_text::toUpperCase(*uuid);
        found << QString(u"UUID Fiscal: " % *f.uuid);
    } else {
        missing << u"UUID Fiscal (sin Timbre Fiscal Digital)"_s;
    }

    std::vector<CfdiConcept> concepts;
    concepts.reserve(8);
    if (const pugi::xml_node conceptos = _findElement(comprobante, "Conceptos")) {
        for (pugi::xml_node child = conceptos.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element || !cfdi_text::localNameEquals(child.name(), "concepto")) continue;
            const auto [descripcion, clave] = _getAttributes<2>(child, {"Descripcion", "ClaveProdServ"});
            // A concept without a description is still kept, with an empty view, so it counts
            // toward the total and the category search.
            concepts.push_back({descripcion.value_or(std::string_view()), clave});
        }
    }
    if (!concepts.empty()) {
        std::string joined;
        std::size_t length = 0;
        // Two extra bytes per concept cover the "; " separators, so the joins below never
        // reallocate.
        for (const CfdiConcept& c : concepts) length += c.descripcion.size() + 2;
        joined.reserve(length);
        for (const CfdiConcept& c : concepts) {
            if (c.descripcion.empty()) continue;
            if (!joined.empty()) joined += "; ";
            joined += c.descripcion;
        }
        f.descripcion = utf8ToQString(joined);
        // For example, descriptions "Hotel", "" and "Cena" join to "Hotel; Cena", and the count
        // shows 3 partidas. If every description is empty, descripcion is set to an empty string
        // and nothing is listed.
        if (!joined.empty()) found << QString(u"Conceptos (" % QString::number(concepts.size()) % u" partida/s)");
    }

    // The issuer views still point into the document, which is alive for the length of this call.
    const SearchText searchText = _buildSearchText(concepts, nombreEmisor, rfcEmisor);
    f.categoriaSugerida = _inferCategoryFromText(searchText);
    f.subcategoriaSugerida = _inferSubcategory(f.categoriaSugerida, searchText);
    return CfdiInvoiceData(std::move(f));
}

pugi::xml_node CfdiParserService::_findElement(const pugi::xml_node& parent, std::string_view name) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && cfdi_text::localNameEquals(child.name(), name)) return child;
    return {};
}

pugi::xml_node CfdiParserService::_findDescendant(const pugi::xml_node& element) {
    // pugixml's own walk: in document order, without recursion (nesting
    // depth is the file's to choose), one call per node.
    struct StampFinder : pugi::xml_tree_walker {
        pugi::xml_node stamp;
        // pugixml's traverse hands each descendant of the start node to for_each. Returning false
        // ends the walk, so the first stamp in document order is the one kept.
        bool for_each(pugi::xml_node& node) override {
            if (node.type() != pugi::node_element || !cfdi_text::localNameEquals(node.name(), "TimbreFiscalDigital"))
                return true;
            stamp = node;
            return false;
        }
    } finder;
    // traverse is not a const member, so it runs on a copy of the handle; the copy points to the
    // same node.
    pugi::xml_node start = element;
    start.traverse(finder);
    return finder.stamp;
}

std::optional<std::string_view> CfdiParserService::_getAttribute(const pugi::xml_node& element,
                                                                 AttributeCandidates candidates) {
    // Candidates are tried in order. Within one candidate, the first attribute whose local name
    // matches decides the result.
    for (const std::string_view candidate : candidates) {
        for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
             attribute = attribute.next_attribute()) {
            if (!cfdi_text::localNameEquals(attribute.name(), candidate)) continue;
            const std::string_view value = cfdi_text::trimWhitespace(attribute.value());
            if (!value.empty()) return value;
            // A blank value stops the search for this candidate and moves on to the next one, not
            // to a later attribute with the same name.
            break;
        }
    }
    return std::nullopt;
}

template <std::size_t N>
std::array<std::optional<std::string_view>, N> CfdiParserService::_getAttributes(
    const pugi::xml_node& element, const std::array<std::string_view, N>& names) {
    // The set of pending names fits in a 32-bit mask, and the shift by N stays below the width of
    // the type.
    static_assert(N < 32);
    std::array<std::optional<std::string_view>, N> values;
    // For example, N = 6 gives 0b111111: one pending bit per name, cleared when that name is first
    // seen.
    std::uint32_t open = (std::uint32_t(1) << N) - 1;  // names whose first attribute is still ahead
    // The loop ends early once every name is settled, so long attribute lists are not scanned to
    // the end.
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute && open;
         attribute = attribute.next_attribute()) {
        const char* name = cfdi_text::localName(attribute.name());
        for (std::size_t i = 0; i < N; ++i) {
            if (!(open & (std::uint32_t(1) << i)) || !cfdi_text::nameEqualsIgnoringAsciiCase(name, names[i])) continue;
            open &= ~(std::uint32_t(1) << i);
            const std::string_view value = cfdi_text::trimWhitespace(attribute.value());
            // A blank first occurrence settles the name as absent; later attributes with the same
            // name are not looked at.
            if (!value.empty()) values[i] = value;
            break;
        }
    }
    return values;
}

}  // namespace kovalta
