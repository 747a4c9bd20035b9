#include "auth/access_rules.h"
#include "core/api_error.h"
#include "core/clock.h"
#include "core/random_ids.h"
#include "files/file_names.h"
#include "http/create_once.h"
#include "http/json_forms.h"
#include "http/receipt_cleanup.h"
#include "http/router.h"
#include "http/routes.h"
#include "context/server_context.h"
#include "http/trip_access.h"
#include "store/expenses_store.h"

#include <QJsonArray>
#include <map>
#include <set>

namespace kovalta::server {

namespace {

constexpr int kMaxReceiptReferenceLength = 4096;
const QString kStoredFilesPrefix = QStringLiteral("/api/v1/files/");

// A receipt reference is nothing, a full address, a file stored here for the
// trip's company, or a path on the disk of the computer that recorded the
// expense (its upload failed and the file has gone since). The server never
// opens such a path; it keeps it so the expense and what the user saw agree.
// Read inside the transaction that writes the expense: a stored file it names
// cannot be swept away before the expense is committed.
std::optional<QString> readReceipt(ServerContext& server, const JsonBody& body, const QString& key,
                                   const std::optional<QString>& tripCompany) {
    const auto reference = body.optionalText(key);
    if (!reference) return std::nullopt;
    if (reference->size() > kMaxReceiptReferenceLength)
        throw badRequest(QStringLiteral("La referencia del comprobante (%1) supera los %2 caracteres.")
                             .arg(key)
                             .arg(kMaxReceiptReferenceLength));
    if (!reference->startsWith(kStoredFilesPrefix)) return reference;
    const auto parts = parseStoredFilePath(*reference);
    const auto file = parts ? server.files.lockForReference(parts->id) : std::nullopt;
    if (!file || file->nombre != parts->name || (file->empresaId && file->empresaId != tripCompany))
        throw badRequest(
            QStringLiteral("El comprobante %1 no existe entre los archivos de la empresa.").arg(reference->left(200)));
    return reference;
}

// The body's fields, with the checks of the expense record. Optional fields
// absent from the body keep their current value.
void readExpense(ServerContext& server, const JsonBody& body, ExpenseRecord& e,
                 const std::optional<QString>& tripCompany) {
    e.monto = body.requireNumber(QStringLiteral("monto"));
    if (e.monto <= 0) throw badRequest(QStringLiteral("El importe del gasto debe ser mayor que cero."));
    e.fecha = body.requireDate(QStringLiteral("fecha"));
    e.proveedor = body.requireNonBlank(QStringLiteral("proveedor"),
                                       QStringLiteral("El proveedor o emisor no puede estar vacío."));
    e.categoria = body.requireNonBlank(QStringLiteral("categoria"),
                                       QStringLiteral("La categoría del gasto no puede estar vacía."));
    for (auto [key, field] : {std::pair{QStringLiteral("subcategoria"), &e.subcategoria},
                              std::pair{QStringLiteral("descripcion"), &e.descripcion}})
        if (body.has(key)) *field = body.optionalText(key);
    for (auto [key, field] : {std::pair{QStringLiteral("ruta_archivo_pdf"), &e.rutaArchivoPdf},
                              std::pair{QStringLiteral("ruta_archivo_xml"), &e.rutaArchivoXml},
                              std::pair{QStringLiteral("ruta_archivo_foto"), &e.rutaArchivoFoto}})
        if (body.has(key)) *field = readReceipt(server, body, key, tripCompany);
    for (const QString& key : {QStringLiteral("uuid_cfdi"), QStringLiteral("uuid_factura")}) {
        if (!body.has(key)) continue;
        e.uuidFactura = body.optionalText(key);
        break;
    }
    // Clients from before this field leave it as it is.
    if (const auto formaPago = body.optionalWord(
            QStringLiteral("forma_pago"), kFormasPago,
            QStringLiteral("La forma de pago debe ser una de: efectivo, tarjeta_credito, tarjeta_debito, "
                           "transferencia, cheque, monedero, otro o sin_especificar.")))
        e.formaPago = *formaPago;
}

Reply replay(const IdempotentAnswer& answer, const TripRecord& trip) {
    if (answer.viajeId != trip.id)
        throw ApiError(422, QStringLiteral("La clave Idempotency-Key ya se usó para un gasto de otro viaje."));
    Reply reply = Reply::jsonText(answer.respuesta.toStdString(), 201);
    reply.headers.emplace_back("Idempotent-Replayed", "true");
    return reply;
}

// Signals, inside the transaction, that another request holds the key.
struct KeyTaken {};

Reply createExpense(RequestContext& context) {
    const TripRecord trip = accessibleTrip(context, context.pathParam(1));
    auto& server = context.server;
    const auto key = idempotencyKey(context);
    const QString companyKey = trip.empresaId.value_or(QString());
    // A repeat is answered even when the trip closed since: the first one was applied.
    if (key)
        if (const auto answer = server.idempotency.find(companyKey, *key)) return replay(*answer, trip);

    const JsonBody body = context.json();
    ExpenseRecord expense;
    // A client that names its expense with a fresh id in the key keeps that id, so
    // what it cached or queued meanwhile still points at the stored expense.
    const bool adoptKey = key && hasIdForm(*key) && !server.expenses.findById(*key);
    expense.id = adoptKey ? *key : newId();
    expense.viajeId = trip.id;
    expense.empresaId = trip.empresaId;
    std::string answer;

    try {
        server.db.inTransaction([&] {
            readExpense(server, body, expense, trip.empresaId);
            expense.createdAt = expense.updatedAt = nowIso();
            expense.sat = uncheckedSatStatus(expense.rutaArchivoXml);
            answer = jsonOf(expense);
            // Claim the key before the trip: a concurrent holder makes us wait here, then give way.
            if (key && !server.idempotency.claim(companyKey, *key, {trip.id, QString::fromStdString(answer)}))
                throw KeyTaken{};
            requireOpen(lockTrip(context, trip.id), QStringLiteral("no se pueden registrar gastos"));
            server.expenses.insert(expense);
            server.satChecks.expenseWritten(expense, std::nullopt, expense.createdAt);
        });
    } catch (const KeyTaken&) {
        const auto answer = server.idempotency.find(companyKey, *key);
        if (!answer)
            throw conflict(
                QStringLiteral("Otra solicitud con la misma clave Idempotency-Key no terminó; reinténtalo."));
        return replay(*answer, trip);
    }
    server.satWakeup.notify();
    return Reply::jsonText(answer, 201);
}

ApiError expenseNotFound() { return notFound(QStringLiteral("No se encontró el gasto.")); }

// The expense with its trip, locked for a change; 404 when the caller may not reach it.
std::pair<ExpenseRecord, TripRecord> lockedExpense(RequestContext& context) {
    const auto expense = context.server.expenses.findById(context.pathParam(1));
    if (!expense) throw expenseNotFound();
    try {
        accessibleTrip(context, expense->viajeId);
    } catch (const ApiError&) {
        throw expenseNotFound();
    }
    TripRecord trip = lockTrip(context, expense->viajeId);
    // Read again under the lock: a change committed while we waited is the one to build on.
    const auto current = context.server.expenses.findById(expense->id);
    if (!current) throw expenseNotFound();
    return {*current, std::move(trip)};
}

Reply updateExpense(RequestContext& context) {
    auto& server = context.server;
    const JsonBody body = context.json();
    ExpenseRecord expense;
    QStringList dropped;
    server.db.inTransaction([&] {
        auto [found, trip] = lockedExpense(context);
        requireOpen(trip, QStringLiteral("no se pueden modificar sus gastos"));
        expense = found;
        readExpense(server, body, expense, trip.empresaId);
        expense.updatedAt = nowIso();
        // Deleted by a request that held its trip or its row before ours.
        if (!server.expenses.update(expense)) throw expenseNotFound();
        if (server.satChecks.expenseWritten(expense, found.rutaArchivoXml, expense.updatedAt) ||
            expense.rutaArchivoXml != found.rutaArchivoXml)
            expense.sat = uncheckedSatStatus(expense.rutaArchivoXml);
        const QStringList kept = storedReceiptIds({expense});
        for (const QString& id : storedReceiptIds({found}))
            if (!kept.contains(id)) dropped << id;
    });
    removeOrphanedReceipts(server, dropped, expense.empresaId);
    server.satWakeup.notify();
    return Reply::jsonText(jsonOf(expense));
}

Reply deleteExpense(RequestContext& context) {
    auto& server = context.server;
    ExpenseRecord removed;
    server.db.inTransaction([&] {
        const auto [expense, trip] = lockedExpense(context);
        requireOpen(trip, QStringLiteral("no se pueden eliminar sus gastos"));
        server.expenses.remove(expense.id);
        server.satChecks.expenseRemoved(expense);
        removed = expense;
    });
    removeOrphanedReceipts(server, storedReceiptIds({removed}), removed.empresaId);
    return Reply::noContent();
}

// Expenses already recorded with these fiscal UUIDs that the caller may be told of.
// A colleague's expense is named for the warning only: its notes and receipt
// addresses stay with its trip. Trips read on the way are kept in `trips`.
std::vector<ExpenseRecord> fiscalUuidMatches(RequestContext& context, const QStringList& uuids,
                                             std::map<QString, std::optional<TripRecord>>& trips) {
    const Caller& caller = context.caller();
    auto& server = context.server;
    const auto tripOf = [&](const QString& id) -> const std::optional<TripRecord>& {
        auto [at, added] = trips.try_emplace(id);
        if (added) at->second = server.trips.findById(id);
        return at->second;
    };
    std::vector<ExpenseRecord> found;
    if (caller.empresaId || caller.isSuperadmin()) {
        found = server.expenses.findByFiscalUuids(uuids, caller.empresaId, caller.isSuperadmin() && !caller.empresaId);
    } else {
        // Without a company a user reaches only their own trips.
        for (const ExpenseRecord& e : server.expenses.findByFiscalUuids(uuids, std::nullopt, false))
            if (const auto& trip = tripOf(e.viajeId); trip && trip->usuarioId == caller.userId) found.push_back(e);
    }
    for (ExpenseRecord& e : found) {
        const auto& trip = tripOf(e.viajeId);
        if (trip && canAccessTrip(caller, trip->usuarioId, trip->empresaId)) continue;
        e.subcategoria = e.descripcion = e.rutaArchivoPdf = e.rutaArchivoXml = e.rutaArchivoFoto = std::nullopt;
    }
    return found;
}

// Expenses already recorded with a fiscal UUID, so a client can warn about a duplicate invoice.
Reply findByFiscalUuid(RequestContext& context) {
    const QString uuid = context.query("uuid_cfdi").value_or(QString()).trimmed();
    if (uuid.isEmpty()) throw badRequest(QStringLiteral("Indica el UUID fiscal a buscar (parámetro uuid_cfdi)."));
    std::map<QString, std::optional<TripRecord>> trips;
    return Reply::jsonText(jsonListOf(fiscalUuidMatches(context, {uuid}, trips)));
}

constexpr qsizetype kMaxLookedUpUuids = 5000;

QStringList requestedUuids(const JsonBody& body) {
    const QJsonValue list = body.object().value(QStringLiteral("uuids"));
    if (!list.isArray()) throw badRequest(QStringLiteral("Indica los UUID fiscales a buscar en la lista \"uuids\"."));
    const QJsonArray array = list.toArray();
    if (array.size() > kMaxLookedUpUuids)
        throw badRequest(
            QStringLiteral("Se pueden buscar a lo más %1 UUID fiscales por solicitud.").arg(kMaxLookedUpUuids));
    QStringList uuids;
    for (const QJsonValue& value : array) {
        const QString uuid = fiscalUuidKey(value.toString());
        if (!value.isString() || uuid.isEmpty())
            throw badRequest(QStringLiteral("Cada UUID fiscal de la lista \"uuids\" debe ser un texto no vacío."));
        if (!uuids.contains(uuid)) uuids << uuid;
    }
    return uuids;
}

// The duplicate question of a whole import in one request: per UUID what the
// single look-up answers, and the trips those expenses belong to, named by
// title, code and owner so the warning can say where the invoice is.
Reply lookUpFiscalUuids(RequestContext& context) {
    const QStringList uuids = requestedUuids(context.json());
    std::map<QString, std::optional<TripRecord>> trips;
    const std::vector<ExpenseRecord> found = fiscalUuidMatches(context, uuids, trips);
    std::map<QString, std::vector<const ExpenseRecord*>> byUuid;
    std::set<QString> namedTrips;
    for (const ExpenseRecord& e : found) {
        byUuid[fiscalUuidKey(e.uuidFactura.value_or(QString()))].push_back(&e);
        namedTrips.insert(e.viajeId);
    }
    JsonWriter json;
    json.beginObject().key("resultados").beginArray();
    for (const QString& uuid : uuids) {
        json.beginObject().field("uuid", uuid).key("gastos").beginArray();
        for (const ExpenseRecord* e : byUuid[uuid]) write(json, *e);
        json.endArray().endObject();
    }
    json.endArray().key("viajes").beginArray();
    for (const QString& id : namedTrips) {
        const auto& trip = trips[id];
        if (!trip) continue;
        const auto owner = context.server.users.findById(trip->usuarioId);
        json.beginObject()
            .field("id", trip->id)
            .field("nombre", trip->nombre)
            .field("codigo", trip->codigo)
            .field("usuario_nombre", owner ? std::optional(owner->nombre) : std::nullopt)
            .endObject();
    }
    json.endArray().endObject();
    return Reply::jsonText(json.take());
}

}  // namespace

void registerExpenseRoutes(Router& router) {
    router.get(R"(/api/v1/trips/([^/]+)/expenses)", [](RequestContext& context) {
        const TripRecord trip = accessibleTrip(context, context.pathParam(1));
        return Reply::jsonText(jsonListOf(context.server.expenses.listForTrip(trip.id)));
    });
    router.post(R"(/api/v1/trips/([^/]+)/expenses)", createExpense);
    router.get(R"(/api/v1/expenses)", findByFiscalUuid);
    router.post(R"(/api/v1/expenses/uuid-lookup)", lookUpFiscalUuids);
    router.put(R"(/api/v1/expenses/([^/]+))", updateExpense);
    router.del(R"(/api/v1/expenses/([^/]+))", deleteExpense);
}

}  // namespace kovalta::server
