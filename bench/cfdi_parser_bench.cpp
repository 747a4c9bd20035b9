// CFDI reading speed: parseXmlString over generated CFDI 4.0 invoices beside
// a bare pugixml load of the same documents, in the same run.
//
//   build/bench/cfdi_parser_bench --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//   valgrind --tool=callgrind --toggle-collect='kovalta::CfdiParserService::parseXmlString*'
//       build/bench/cfdi_parser_bench --one-pass=parse     (instructions for 10,000 invoices)
#include "core/platform/local_time_zone.h"
#include "features/expenses/domain/services/cfdi_parser_service.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <QByteArray>
#include <QString>

#include <random>
#include <string_view>
#include <vector>

using namespace kovalta;
using namespace Qt::Literals::StringLiterals;

namespace {

// Number of invoices in the corpus. The timed loops walk through all of them in order and wrap
// around, `onePass` reads each one exactly once, and `KB/invoice` divides the corpus byte total by
// this count.
constexpr int kInvoices = 10000;

// A line-item template. `descripcion` is UTF-8 text converted with `QString::fromUtf8` and written
// as `Descripcion`; `clave` is written as `ClaveProdServ`.
struct Item {
    const char* descripcion;
    const char* clave;
};

// Line items of every category, accented text included.
const Item kItems[] = {
    {"Habitación doble, 2 noches", "90111800"}, {"Gasolina Magna", "15101514"},
    {"Consumo en restaurante", "90101501"},     {"Servicio de taxi aeropuerto", "78111804"},
    {"Caseta Palmillas regreso", "95111602"},   {"Boleto de autobus México-Querétaro", "78111802"},
    {"Desayuno ejecutivo", "90101501"},         {"Estacionamiento por día", "78111807"},
    {"Papelería y consumibles", "44121600"},    {"Lavandería de prendas", "91111502"},
};

// Issuer names. One is picked at random for each invoice's `Emisor` `Nombre`. Some names hold
// non-ASCII letters, so the UTF-8 and QString inputs differ in byte length.
const char* const kIssuers[] = {"Hotel Bahía Colorada SA de CV",
                                "Gasolinera Ruta Norte",
                                "Restaurante El Fogón",
                                "Servicios Aeroportuarios del Centro",
                                "Concesionaria Autopista del Bajío",
                                "Comercializadora Ñandú"};

// Fills the seal and certificate attributes with bulk text. `rng() % 64` always indexes one of the
// 64 alphabet characters and never the literal's terminating NUL. Each call consumes `length`
// draws, so it shifts every later value taken from the same generator.
QString base64Noise(std::mt19937& rng, int length) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QString text(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i) text[i] = QLatin1Char(alphabet[rng() % 64]);
    return text;
}

// Builds one CFDI 4.0 income invoice. The subtotal is the sum of the concept amounts, the total is
// subtotal × 1.16 and the tax is subtotal × 0.16. For example, concepts of 10.00 and 20.50 give
// SubTotal 30.50, Total 35.38 and TotalImpuestosTrasladados 4.88.
QString makeInvoice(std::mt19937& rng, int index) {
    // Between 2 and 4 concepts per invoice.
    const int concepts = 2 + int(rng() % 3);
    QString items;
    double subtotal = 0;
    for (int c = 0; c < concepts; ++c) {
        const Item& item = kItems[rng() % std::size(kItems)];
        // `100 + rng() % 500000` gives 100 to 500099 cents, so each amount is between 1.00 and
        // 5000.99 with at most two decimals.
        const double amount = double(100 + rng() % 500000) / 100.0;
        subtotal += amount;
        // Each `.arg` fills the lowest-numbered placeholder still left and replaces every
        // occurrence of it. That is why one amount value fills `ValorUnitario`, `Importe` and
        // `Base` through `%4`.
        items +=
            uR"(
    <cfdi:Concepto ClaveProdServ="%1" NoIdentificacion="SKU-%2" Cantidad="1" ClaveUnidad="E48" Unidad="Servicio" Descripcion="%3" ValorUnitario="%4" Importe="%4" ObjetoImp="02">
      <cfdi:Impuestos>
        <cfdi:Traslados>
          <cfdi:Traslado Base="%4" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.160000" Importe="%5"/>
        </cfdi:Traslados>
      </cfdi:Impuestos>
    </cfdi:Concepto>)"_s.arg(QString::fromLatin1(item.clave))
                .arg(rng() % 100000)
                .arg(QString::fromUtf8(item.descripcion))
                .arg(amount, 0, 'f', 2)
                .arg(amount * 0.16, 0, 'f', 2);
    }
    // The value has the 8-4-4-4-12 hex layout, with a fixed `4` and `8` leading the third and
    // fourth groups. The last group is `index` in hex, padded to 12 digits, so no two invoices in
    // the corpus share a UUID.
    const QString uuid = u"%1-%2-4%3-8%4-%5"_s.arg(rng() % 0xFFFFFFFFu, 8, 16, QLatin1Char('0'))
                             .arg(rng() % 0xFFFF, 4, 16, QLatin1Char('0'))
                             .arg(rng() % 0xFFF, 3, 16, QLatin1Char('0'))
                             .arg(rng() % 0xFFF, 3, 16, QLatin1Char('0'))
                             .arg(index, 12, 16, QLatin1Char('0'));
    // The `.arg` calls must follow placeholder order %1 to %14. %2, %3 and %4 appear in both
    // `Fecha` and `FechaTimbrado`, so both timestamps share the same month, day and hour. Days run
    // 01–28, so every generated date is valid in every month. The multi-argument overloads fill
    // %7–%10 and %12–%14 in a single pass each.
    return uR"(<?xml version="1.0" encoding="UTF-8"?>
<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/4" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://www.sat.gob.mx/cfd/4 http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd" Version="4.0" Serie="A" Folio="%1" Fecha="2024-%2-%3T%4:15:30" FormaPago="04" NoCertificado="30001000000500003416" SubTotal="%5" Moneda="MXN" Total="%6" TipoDeComprobante="I" Exportacion="01" MetodoPago="PUE" LugarExpedicion="76000" Sello="%7" Certificado="%8">
  <cfdi:Emisor Rfc="EKU9003173C9" Nombre="%9" RegimenFiscal="601"/>
  <cfdi:Receptor Rfc="KOV200101XY9" Nombre="KOVALTA DEMO" DomicilioFiscalReceptor="64000" RegimenFiscalReceptor="601" UsoCFDI="G03"/>
  <cfdi:Conceptos>%10
  </cfdi:Conceptos>
  <cfdi:Impuestos TotalImpuestosTrasladados="%11">
    <cfdi:Traslados>
      <cfdi:Traslado Base="%5" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.160000" Importe="%11"/>
    </cfdi:Traslados>
  </cfdi:Impuestos>
  <cfdi:Complemento>
    <tfd:TimbreFiscalDigital xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" xsi:schemaLocation="http://www.sat.gob.mx/TimbreFiscalDigital http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd" Version="1.1" UUID="%12" FechaTimbrado="2024-%2-%3T%4:16:02" RfcProvCertif="SAT970701NN3" SelloCFD="%13" NoCertificadoSAT="00001000000505211329" SelloSAT="%14"/>
  </cfdi:Complemento>
</cfdi:Comprobante>
)"_s.arg(index)
        .arg(1 + rng() % 12, 2, 10, QLatin1Char('0'))
        .arg(1 + rng() % 28, 2, 10, QLatin1Char('0'))
        .arg(rng() % 24, 2, 10, QLatin1Char('0'))
        .arg(subtotal, 0, 'f', 2)
        .arg(subtotal * 1.16, 0, 'f', 2)
        .arg(base64Noise(rng, 344), base64Noise(rng, 400), QString::fromUtf8(kIssuers[rng() % std::size(kIssuers)]),
             items)
        .arg(subtotal * 0.16, 0, 'f', 2)
        .arg(uuid, base64Noise(rng, 344), base64Noise(rng, 344));
}

// `texts` and `utf8` are parallel: the same index is the same invoice. `bytes` is the summed UTF-8
// size of all invoices.
struct Corpus {
    std::vector<QString> texts;
    std::vector<QByteArray> utf8;
    std::size_t bytes = 0;
};

// The corpus is built once, on first call, as a function-local static. The fixed seed gives every
// run and every benchmark the same invoices. `main` calls this before timing so that generation is
// never measured.
const Corpus& corpus() {
    static const Corpus c = [] {
        Corpus built;
        std::mt19937 rng(20240305);
        for (int i = 0; i < kInvoices; ++i) {
            built.texts.push_back(makeInvoice(rng, i));
            built.utf8.push_back(built.texts.back().toUtf8());
            built.bytes += std::size_t(built.utf8.back().size());
        }
        return built;
    }();
    return c;
}

// Counts one item per iteration. The byte count is what the loop actually read. `KB/invoice` is
// the average over the whole corpus, not only over the invoices visited.
void reportRates(benchmark::State& state, std::size_t bytes) {
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(std::int64_t(bytes));
    state.counters["KB/invoice"] = double(corpus().bytes) / kInvoices / 1024.0;
}

// A non-owning view. It stays valid only while the QByteArray lives, which for the static corpus
// is the whole program.
std::string_view viewOf(const QByteArray& bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }

// Both entry points: UTF-8 as a file holds it (what picking a file does) and text already in a QString.
template <bool kFromFileBytes>
void BM_ParseXmlString(benchmark::State& state) {
    const Corpus& c = corpus();
    const CfdiParserService& parser = CfdiParserService::instance();
    const QString source = u"factura.xml"_s;
    // `bytes` always adds the UTF-8 size, even in the QString variant, so both variants report
    // comparable bytes per second.
    std::size_t i = 0, bytes = 0;
    for (auto _ : state) {
        // `kFromFileBytes` is a template constant, so only one of the two `parseXmlString`
        // overloads is called in each instantiation.
        const CfdiInvoiceData data = kFromFileBytes ? parser.parseXmlString(viewOf(c.utf8[i]), source)
                                                    : parser.parseXmlString(c.texts[i], source);
        // Uses a field of the result so the parse call cannot be optimised away.
        benchmark::DoNotOptimize(data.categoriaSugerida().size());
        bytes += std::size_t(c.utf8[i].size());
        if (++i == c.texts.size()) i = 0;
    }
    reportRates(state, bytes);
}

// The baseline: only loading the document tree, with no fields read. The document's construction
// and teardown are inside the timed loop.
void BM_BarePugixmlLoad(benchmark::State& state) {
    const Corpus& c = corpus();
    std::size_t i = 0, bytes = 0;
    for (auto _ : state) {
        pugi::xml_document document;
        const auto result = document.load_buffer(c.utf8[i].constData(), std::size_t(c.utf8[i].size()),
                                                 pugi::parse_default, pugi::encoding_utf8);
        benchmark::DoNotOptimize(result.status);
        bytes += std::size_t(c.utf8[i].size());
        if (++i == c.utf8.size()) i = 0;
    }
    reportRates(state, bytes);
}

}  // namespace

// Each benchmark is registered once. `Name` gives the two template instantiations readable result
// names.
BENCHMARK(BM_BarePugixmlLoad);
BENCHMARK(BM_ParseXmlString<true>)->Name("BM_ParseXmlString/utf8");
BENCHMARK(BM_ParseXmlString<false>)->Name("BM_ParseXmlString/qstring");

// `--one-pass=parse`, `--one-pass=parse-qstring` or `--one-pass=bare`: reads every invoice once and
// exits, for counting instructions under callgrind.
int onePass(std::string_view what) {
    // Any value other than `parse` or `parse-qstring` runs the bare pugixml load.
    const Corpus& c = corpus();
    std::size_t sink = 0;
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
        if (what == "parse") {
            sink += std::size_t(
                CfdiParserService::instance().parseXmlString(viewOf(c.utf8[i]), u"f.xml"_s).datosEncontrados().size());
        } else if (what == "parse-qstring") {
            sink += std::size_t(
                CfdiParserService::instance().parseXmlString(c.texts[i], u"f.xml"_s).datosEncontrados().size());
        } else {
            pugi::xml_document document;
            sink += document
                        .load_buffer(c.utf8[i].constData(), std::size_t(c.utf8[i].size()), pugi::parse_default,
                                     pugi::encoding_utf8)
                        .status;
        }
    }
    // The exit code depends on the accumulated sink, so every result is used and cannot be
    // discarded.
    return sink == 0 ? 1 : 0;
}

int main(int argc, char** argv) {
    // As the programs do at start-up.
    platform::pinLocalTimeZone();
    // This is handled before `benchmark::Initialize`, which would otherwise report the flag as
    // unrecognized. It applies only when it is the sole argument. `substr(11)` skips the 11
    // characters of `--one-pass=`.
    if (argc == 2 && std::string_view(argv[1]).starts_with("--one-pass="))
        return onePass(std::string_view(argv[1]).substr(11));
    benchmark::Initialize(&argc, argv);
    // Any unknown flag ends the program with exit code 1 before anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    corpus();  // generated before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
