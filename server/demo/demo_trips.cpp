/*
 * Fills the demo company with trips, expenses and attached receipt files from fixed tables.
 * seedDemoTrips hands each trip spec to addTrip, which dates it relative to today, stores it and
 * calls addExpense for each expense. addExpense builds a DemoInvoice, renders the requested XML,
 * PDF or PNG and stores each file through server.files. It then saves the expense with those
 * paths. A static counter in addTrip numbers every expense across all trips, and invoice times,
 * folios and creation-time offsets all come from it.
 */
#include "demo/demo_trips.h"

#include <QDate>
#include <QTime>
#include <vector>

#include "core/clock.h"
#include "core/random_ids.h"
#include "demo/demo_receipts.h"
#include "files/file_names.h"
#include "context/server_context.h"

namespace kovalta::server {

namespace {

// Bit flags combined with | that choose which files an expense gets; 0 means none.
enum Receipts { kXml = 1, kPdf = 2, kPhoto = 4 };

struct DemoExpense {
    int dayOffset;  // from the trip's first day
    const char* categoria;
    const char* subcategoria;
    const char* proveedor;
    const char* rfc;
    const char* clave;
    const char* descripcion;
    double monto;
    int receipts;
};

struct DemoTrip {
    const char* nombre;
    const char* origen;
    const char* destino;
    const char* notas;
    int startOffset;  // days from today
    int days;
    double presupuesto;
    const char* motivoReapertura;  // closed again after being reopened with this reason
    std::vector<DemoExpense> expenses;
};

// Each file gets a fresh random id and a sanitised name; the returned path is what the expense
// record stores.
QString storeFile(ServerContext& server, const CompanyRecord& company, const UserRecord& owner, const QString& name,
                  const QByteArray& content) {
    StoredFile file{randomHex(kFileIdBytes), sanitiseFileName(name), content.size(), company.id, content};
    server.files.insert(file, owner.id, nowIso());
    return storedFilePath(file.id, file.nombre);
}

void addExpense(ServerContext& server, const DemoPeople& people, const UserRecord& owner, const TripRecord& trip,
                const DemoExpense& spec, int number) {
    // Example: a trip starting on the 10th with dayOffset 2 gives an expense dated the 12th.
    const QDate day = QDate::fromString(trip.fechaInicio, Qt::ISODate).addDays(spec.dayOffset);
    // The time comes from the number: hour 9 + number % 10, minute (number × 17) % 60, second 12.
    // Number 3 gives 12:51:12 and folio 48210 + 3 × 37 = 48321.
    DemoInvoice invoice{QString::fromLatin1(spec.rfc),
                        QString::fromUtf8(spec.proveedor),
                        people.company.rfc,
                        people.company.nombre,
                        QString::fromLatin1(spec.clave),
                        QString::fromUtf8(spec.descripcion),
                        spec.monto,
                        QDateTime(day, QTime(9 + number % 10, (number * 17) % 60, 12)),
                        newId().toUpper(),
                        QString::number(48210 + number * 37)};
    ExpenseRecord e;
    // The expense id is its own lower-case UUID, separate from the invoice's upper-case fiscal
    // UUID.
    e.id = newId();
    e.viajeId = trip.id;
    e.empresaId = trip.empresaId;
    e.monto = spec.monto;
    e.fecha = day.toString(Qt::ISODate);
    e.proveedor = invoice.emisorNombre;
    e.categoria = QString::fromUtf8(spec.categoria);
    e.subcategoria = QString::fromUtf8(spec.subcategoria);
    e.descripcion = invoice.descripcion;
    // The XML and PDF of one invoice share the RFC_folio base name, so they pair up.
    const QString base = QStringLiteral("%1_%2").arg(invoice.emisorRfc, invoice.folio);
    // Only an expense with XML gets the fiscal UUID recorded.
    if (spec.receipts & kXml) {
        e.rutaArchivoXml = storeFile(server, people.company, owner, base + QStringLiteral(".xml"), cfdiXml(invoice));
        e.uuidFactura = invoice.uuid;
    }
    if (spec.receipts & kPdf)
        e.rutaArchivoPdf = storeFile(server, people.company, owner, base + QStringLiteral(".pdf"), invoicePdf(invoice));
    if (spec.receipts & kPhoto)
        e.rutaArchivoFoto = storeFile(server, people.company, owner, QStringLiteral("ticket_%1.png").arg(invoice.folio),
                                      receiptPhotoPng(invoice));
    // Distinct creation times keep the listing order of same-day expenses as written here.
    e.createdAt = e.updatedAt = toIsoUtc(QDateTime::currentDateTimeUtc().addMSecs(number));
    server.expenses.insert(e);
}

void addTrip(ServerContext& server, const DemoPeople& people, const UserRecord& owner, const DemoTrip& spec) {
    // Dates move with the day of seeding: startOffset −1 with 5 days runs from yesterday to three
    // days ahead.
    const QDate start = QDate::currentDate().addDays(spec.startOffset);
    TripRecord trip;
    trip.id = newId();
    trip.usuarioId = owner.id;
    trip.empresaId = owner.empresaId;
    trip.nombre = QString::fromUtf8(spec.nombre);
    trip.origen = QString::fromUtf8(spec.origen);
    trip.destino = QString::fromUtf8(spec.destino);
    trip.notas = QString::fromUtf8(spec.notas);
    trip.presupuestoAsignado = spec.presupuesto;
    trip.fechaInicio = start.toString(Qt::ISODate);
    // The end date is inclusive: 5 days starting on the 10th end on the 14th.
    trip.fechaFin = start.addDays(spec.days - 1).toString(Qt::ISODate);
    // Only trips with a reopening reason are stored closed; the others keep the status TripRecord
    // starts with.
    if (spec.motivoReapertura) {
        trip.estatus = QString::fromLatin1(kTripClosed);
        trip.motivoReapertura = QString::fromUtf8(spec.motivoReapertura);
        // Closed 13 days after the trip's last day (start + days + 12), at 17:40.
        trip.cerradoAt = toIsoUtc(QDateTime(start.addDays(spec.days + 12), QTime(17, 40)));
    }
    trip.createdAt = trip.updatedAt = nowIso();
    server.trips.insertWithNewCode(trip, currentLocalYear());
    // Static, so it keeps counting across trips and owners. The first trip's five expenses are 1
    // to 5, the next trip starts at 6, and these tables give 14 in all.
    static int number = 0;  // also numbers the invoices
    for (const DemoExpense& expense : spec.expenses) addExpense(server, people, owner, trip, expense, ++number);
}

}  // namespace

// Three collaborator trips, starting yesterday and 40 and 75 days ago, the oldest reopened and
// closed again. Then one accountant trip starting today.
void seedDemoTrips(ServerContext& server, const DemoPeople& people) {
    const std::vector<DemoTrip> collaboratorTrips = {
        {"Visita a cliente Grupo Acero del Norte",
         "León, Gto.",
         "Monterrey, N.L.",
         "Presentación de propuesta y recorrido por la planta.",
         -1,
         5,
         18500,
         nullptr,
         {{0, "Alimentos", "DESAYUNO", "Restaurante La Nogalera", "RNO150612KJ3", "90101501", "Desayuno ejecutivo",
           245.50, kXml | kPdf},
          {0, "Combustible", "IDA Y REGRESO", "Servicio Bajío Pemex", "SBP980304TR7", "15101514",
           "Gasolina Magna 48.2 litros", 1180.00, kXml | kPhoto},
          {0, "Transporte", "CASETA IDA", "Caminos y Puentes Federales", "CPF6307036N8", "78111804",
           "Caseta autopista León-Aguascalientes", 412.00, kPhoto},
          {1, "Hospedaje", "NOCHE DE HOTEL", "Hotel Fundadores Monterrey", "HFM091120PL2", "90111800",
           "Hospedaje habitación sencilla 2 noches", 2320.00, kXml | kPdf},
          {2, "Otros", "LAVANDERÍA", "Lavandería Express Cumbres", "LEC170818QW5", "91111502", "Servicio de lavandería",
           150.00, 0}}},
        {"Capacitación ERP en Querétaro",
         "León, Gto.",
         "Querétaro, Qro.",
         "Curso del módulo de compras.",
         -40,
         3,
         9000,
         nullptr,
         {{0, "Alimentos", "COMIDA", "Cocina Queretana del Centro", "CQC120101AA4", "90101501", "Consumo de alimentos",
           380.00, kXml | kPdf},
          {0, "Transporte", "BOLETO (AUTOBÚS / AVIÓN)", "Autobuses Primera Plus", "APP8909182E1", "78111802",
           "Boleto de autobús León-Querétaro", 650.00, kXml},
          {1, "Hospedaje", "NOCHE DE HOTEL", "Hotel Real de Minas", "HRM780515D63", "90111800",
           "Hospedaje 2 noches habitación estándar", 1850.00, kXml | kPdf | kPhoto}}},
        {"Expo Industrial Guadalajara",
         "León, Gto.",
         "Guadalajara, Jal.",
         "Stand compartido con el área comercial.",
         -75,
         4,
         12000,
         "Faltaba la factura del estacionamiento de la expo",
         {{0, "Transporte", "ESTACIONAMIENTO", "Estacionamientos Expo Guadalajara", "EEG050707HN1", "78111800",
           "Estacionamiento 3 días", 240.00, kXml | kPhoto},
          {1, "Alimentos", "CENA", "Restaurante Casa Bariachi", "RCB990223MX9", "90101501", "Cena con clientes", 890.00,
           kXml | kPdf},
          {1, "Combustible", "IDA Y REGRESO", "Oxxo Gas Lázaro Cárdenas", "OGA0106069L4", "15101514",
           "Diesel 61.5 litros", 1350.00, kXml},
          {2, "Hospedaje", "ESTANCIA COMPLETA", "Hotel Expo Plaza", "HEP101010R22", "90111800",
           "Estancia completa 3 noches", 4100.00, kXml | kPdf}}},
    };
    for (const DemoTrip& trip : collaboratorTrips) addTrip(server, people, people.collaborator, trip);

    addTrip(server, people, people.accountant,
            {"Auditoría sucursal Aguascalientes",
             "León, Gto.",
             "Aguascalientes, Ags.",
             "Revisión de inventarios.",
             0,
             3,
             6500,
             nullptr,
             {{0, "Transporte", "UBER / TAXI / DIDI", "Uber B.V.", "UBV130412BJ5", "78111800",
               "Viaje en taxi aeropuerto-sucursal", 185.00, kPdf},
              {1, "Otros", "MATERIALES DE TRABAJO", "Papelería Office Depot", "ODM950324V2A", "44121600",
               "Material de oficina", 320.00, kXml}}});
}

}  // namespace kovalta::server
