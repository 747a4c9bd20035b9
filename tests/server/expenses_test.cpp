// Expenses: order, validation, receipt references, exactly-once creation and the fiscal UUID look-up.

#include <QSet>
#include <thread>

#include "server_fixture.h"
#include "trip_helpers.h"

namespace kovalta::testing {
namespace {

// Each test makes its own companies, so the data of one test never shows up in another test's
// lists.
class ExpensesTest : public EngineTest {
protected:
    struct Setup {
        TestCompany company;
        TestAccount worker;
        QString trip;
    };
    // A new company, one colaborador in it, and a trip that colaborador owns.
    Setup setUpTrip(const QString& name) {
        Setup setup;
        setup.company = server().createCompany(name);
        setup.worker = server().createUser(setup.company, QStringLiteral("colaborador"));
        setup.trip = idOf(createTrip(server(), setup.worker.token, QStringLiteral("Viaje de ") + name));
        return setup;
    }
    QString expensesPath(const QString& trip) const { return QStringLiteral("/api/v1/trips/%1/expenses").arg(trip); }
};

TEST_P(ExpensesTest, ListedByDateThenCreationWithBothUuidKeys) {
    ServerProcess& s = server();
    const Setup t = setUpTrip(QStringLiteral("Orden S.A."));
    QJsonObject invoice = expenseBody(1160, QStringLiteral("2024-03-06"), QStringLiteral("Hospedaje"));
    invoice[QStringLiteral("uuid_cfdi")] = QStringLiteral(" 9b2e1c4d-1111-4a2b-9c3d-abcdefabcdef ");
    // Created first but dated a day later, so it is listed last; the two entries of 2024-03-05
    // keep the order they were created in.
    const QString late = idOf(createExpense(s, t.worker.token, t.trip, invoice));
    const QString firstOfDay =
        idOf(createExpense(s, t.worker.token, t.trip, expenseBody(10, QStringLiteral("2024-03-05"))));
    const QString secondOfDay =
        idOf(createExpense(s, t.worker.token, t.trip, expenseBody(20, QStringLiteral("2024-03-05"))));

    const QJsonArray listed = s.get(expensesPath(t.trip), t.worker.token).array();
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[0][QStringLiteral("id")].toString(), firstOfDay);
    EXPECT_EQ(listed[1][QStringLiteral("id")].toString(), secondOfDay);
    EXPECT_EQ(listed[2][QStringLiteral("id")].toString(), late);
    const QJsonObject hotel = listed[2].toObject();
    EXPECT_EQ(hotel[QStringLiteral("viaje_id")].toString(), t.trip);
    EXPECT_EQ(hotel[QStringLiteral("uuid_factura")].toString(), QStringLiteral("9b2e1c4d-1111-4a2b-9c3d-abcdefabcdef"));
    // The UUID is returned under both keys with the same value.
    EXPECT_EQ(hotel[QStringLiteral("uuid_cfdi")], hotel[QStringLiteral("uuid_factura")]);
    EXPECT_EQ(hotel[QStringLiteral("fecha")].toString(), QStringLiteral("2024-03-06"));
    EXPECT_EQ(hotel[QStringLiteral("monto")].toDouble(), 1160);

    // Starts from the whole original body, so the update changes only the amount and the notes.
    QJsonObject change = invoice;
    change[QStringLiteral("monto")] = 1200.75;
    change[QStringLiteral("descripcion")] = QStringLiteral("Dos noches");
    const ApiResponse updated = s.put(QStringLiteral("/api/v1/expenses/") + late, t.worker.token, change);
    ASSERT_EQ(updated.status, 200);
    EXPECT_EQ(updated.object()[QStringLiteral("monto")].toDouble(), 1200.75);
    EXPECT_EQ(updated.object()[QStringLiteral("descripcion")].toString(), QStringLiteral("Dos noches"));
    // The delete answers 204 with no body, and the list drops from three to two.
    EXPECT_EQ(s.del(QStringLiteral("/api/v1/expenses/") + firstOfDay, t.worker.token).status, 204);
    EXPECT_EQ(s.get(expensesPath(t.trip), t.worker.token).array().size(), 2);
}

TEST_P(ExpensesTest, RefusesWhatTheExpenseRecordRefuses) {
    ServerProcess& s = server();
    const Setup t = setUpTrip(QStringLiteral("Reglas S.A."));
    const std::vector<std::tuple<const char*, QJsonValue, const char*>> cases = {
        {"monto", 0, "El importe del gasto debe ser mayor que cero."},
        {"monto", -5, "El importe del gasto debe ser mayor que cero."},
        {"monto", QStringLiteral("100"), "número"},
        {"proveedor", QStringLiteral(" "), "El proveedor o emisor no puede estar vacío."},
        {"categoria", QStringLiteral(""), "La categoría del gasto no puede estar vacía."},
        {"categoria", QJsonValue(), "\"categoria\""},
        {"fecha", QStringLiteral("mañana"), "AAAA-MM-DD"},
        {"forma_pago", QStringLiteral("bitcoin"), "La forma de pago debe ser una de: efectivo, tarjeta_credito"},
        {"forma_pago", QStringLiteral("EFECTIVO"), "La forma de pago debe ser una de"},
        {"forma_pago", 1, "La forma de pago debe ser una de"},
    };
    // A fresh body for each case keeps earlier bad values from reaching later cases.
    for (const auto& [key, value, message] : cases) {
        QJsonObject body = expenseBody(100);
        body[QLatin1String(key)] = value;
        const ApiResponse response = s.post(expensesPath(t.trip), t.worker.token, body);
        EXPECT_EQ(response.status, 400) << key;
        EXPECT_TRUE(response.error().contains(QString::fromUtf8(message)))
            << key << ": " << response.error().toStdString();
    }
    // None of the refused posts stored anything.
    EXPECT_TRUE(s.get(expensesPath(t.trip), t.worker.token).array().isEmpty());
}

TEST_P(ExpensesTest, PaymentMethodIsStoredAndKeptWhenAClientLeavesItOut) {
    ServerProcess& s = server();
    const Setup t = setUpTrip(QStringLiteral("Pagos S.A."));
    const QJsonObject plain = createExpense(s, t.worker.token, t.trip, expenseBody(100));
    // A body without a payment method is stored as "sin_especificar".
    EXPECT_EQ(plain[QStringLiteral("forma_pago")].toString(), QStringLiteral("sin_especificar"));

    QJsonObject cash = expenseBody(2500);
    cash[QStringLiteral("forma_pago")] = QStringLiteral("efectivo");
    const QString id = idOf(createExpense(s, t.worker.token, t.trip, cash));
    const QString path = QStringLiteral("/api/v1/expenses/") + id;
    // This PUT sends no payment method, and the stored "efectivo" must stay.
    ASSERT_EQ(s.put(path, t.worker.token, expenseBody(2600)).status, 200);
    // Finds the expense by id in the trip's list; it returns an empty string when the expense is
    // missing, so the check fails instead of reading a missing element.
    auto stored = [&] {
        for (const QJsonValue& e : s.get(expensesPath(t.trip), t.worker.token).array())
            if (e[QStringLiteral("id")].toString() == id) return e[QStringLiteral("forma_pago")].toString();
        return QString();
    };
    EXPECT_EQ(stored(), QStringLiteral("efectivo"));
    QJsonObject card = expenseBody(2600);
    card[QStringLiteral("forma_pago")] = QStringLiteral("tarjeta_credito");
    ASSERT_EQ(s.put(path, t.worker.token, card).status, 200);
    EXPECT_EQ(stored(), QStringLiteral("tarjeta_credito"));
}

// Amounts are kept as doubles and shown in whole cents: beyond 2^53 - 1 cents a cent is no longer exact.
TEST_P(ExpensesTest, AmountsAndBudgetsStopWhereCentsStayExact) {
    ServerProcess& s = server();
    const Setup t = setUpTrip(QStringLiteral("Importes S.A."));
    const QString tooLarge = QStringLiteral("no puede ser mayor que 90,071,992,547,409.91.");
    // Each value is tried both as an expense amount and as a trip budget. Empty messages mean both
    // must be accepted: 90071992547409.91 passes and 90071992547409.92 does not. -1e300 gets a
    // different refusal for each field.
    const std::vector<std::tuple<double, QString, QString>> cases = {
        {90071992547409.91, {}, {}},
        {90071992547409.92, tooLarge, tooLarge},
        {1e300, tooLarge, tooLarge},
        {-1e300, QStringLiteral("El importe del gasto debe ser mayor que cero."),
         QStringLiteral("El presupuesto asignado no puede ser negativo.")},
    };
    for (const auto& [value, expenseError, budgetError] : cases) {
        QJsonObject expense = expenseBody(value);
        const ApiResponse spent = s.post(expensesPath(t.trip), t.worker.token, expense);
        QJsonObject trip = tripBody(QStringLiteral("Presupuesto"));
        trip[QStringLiteral("presupuesto_asignado")] = value;
        // The budget is posted by the superadmin, outside the test company's trip.
        const ApiResponse budgeted = s.post(QStringLiteral("/api/v1/trips"), s.superadmin().token, trip);
        if (expenseError.isEmpty()) {
            ASSERT_EQ(spent.status, 201) << value;
            ASSERT_EQ(budgeted.status, 201) << value;
            EXPECT_EQ(spent.object()[QStringLiteral("monto")].toDouble(), value);
            EXPECT_EQ(budgeted.object()[QStringLiteral("presupuesto_asignado")].toDouble(), value);
            continue;
        }
        EXPECT_EQ(spent.status, 400) << value;
        EXPECT_TRUE(spent.error().endsWith(expenseError)) << value << ": " << spent.error().toStdString();
        EXPECT_EQ(budgeted.status, 400) << value;
        EXPECT_TRUE(budgeted.error().endsWith(budgetError)) << value << ": " << budgeted.error().toStdString();
    }
    // Only the first case was accepted as an expense, so the trip holds exactly one.
    EXPECT_EQ(s.get(expensesPath(t.trip), t.worker.token).array().size(), 1);
}

TEST_P(ExpensesTest, ReceiptsAreStoredFilesOfTheCompanyFullAddressesOrDevicePaths) {
    ServerProcess& s = server();
    const Setup t = setUpTrip(QStringLiteral("Comprobantes S.A."));
    // The upload answer's "url" is the server address the expense will name.
    const QString uploaded = s.upload(t.worker.token, "<cfdi:Comprobante/>", QStringLiteral("f.xml"))
                                 .object()[QStringLiteral("url")]
                                 .toString();
    QJsonObject good = expenseBody(100);
    good[QStringLiteral("ruta_archivo_xml")] = uploaded;
    // A full outside address is accepted next to the uploaded file.
    good[QStringLiteral("ruta_archivo_pdf")] = QStringLiteral("https://facturas.proveedor.example/f/123.pdf");
    const QJsonObject created = createExpense(s, t.worker.token, t.trip, good);
    EXPECT_EQ(created[QStringLiteral("ruta_archivo_xml")].toString(), uploaded);

    // A file whose upload failed and that is gone since stays as the device path the client had.
    for (const QString& devicePath : {QStringLiteral("C:\\Users\\ana\\Documents\\factura.pdf"),
                                      QStringLiteral("/home/ana/f.pdf"), QStringLiteral("javascript:alert(1)")}) {
        QJsonObject body = expenseBody(100);
        body[QStringLiteral("ruta_archivo_foto")] = devicePath;
        EXPECT_EQ(createExpense(s, t.worker.token, t.trip, body)[QStringLiteral("ruta_archivo_foto")].toString(),
                  devicePath);
    }

    const Setup other = setUpTrip(QStringLiteral("Ajena S.A."));
    const QString foreign =
        s.upload(other.worker.token, "%PDF", QStringLiteral("ajena.pdf")).object()[QStringLiteral("url")].toString();
    // Refused in turn: a 32-character id no file has, the real id with another file name, another
    // company's file, a path that climbs with "..", and a value of 4097 characters. Each is
    // answered 400 with a message that mentions "comprobante".
    for (const QString& bad : {QStringLiteral("/api/v1/files/%1/f.xml").arg(QStringLiteral("ab").repeated(16)),
                               uploaded.left(uploaded.lastIndexOf(u'/')) + QStringLiteral("/otro.xml"), foreign,
                               QStringLiteral("/api/v1/files/../../etc/passwd"), QStringLiteral("x").repeated(4097)}) {
        QJsonObject body = expenseBody(100);
        body[QStringLiteral("ruta_archivo_foto")] = bad;
        const ApiResponse response = s.post(expensesPath(t.trip), t.worker.token, body);
        // Only the first 80 characters are printed, so the 4097-character case does not flood the
        // log.
        EXPECT_EQ(response.status, 400) << bad.left(80).toStdString();
        EXPECT_TRUE(response.error().contains(QStringLiteral("comprobante"))) << response.error().toStdString();
    }
}

TEST_P(ExpensesTest, ARepeatedIdempotencyKeyCreatesOneExpense) {
    ServerProcess& s = server();
    const Setup t = setUpTrip(QStringLiteral("Una vez S.A."));
    // The same header list is reused by every request below.
    const QList<QPair<QByteArray, QByteArray>> key{{"Idempotency-Key", "gasto-local-7f3a"}};
    const ApiResponse first = s.request("POST", expensesPath(t.trip), t.worker.token, expenseBody(321.5), key);
    ASSERT_EQ(first.status, 201);
    const ApiResponse again = s.request("POST", expensesPath(t.trip), t.worker.token, expenseBody(321.5), key);
    EXPECT_EQ(again.status, 201);
    EXPECT_EQ(again.object(), first.object());
    EXPECT_EQ(s.get(expensesPath(t.trip), t.worker.token).array().size(), 1);

    // Still answered after the trip closed: the expense was recorded before.
    ASSERT_EQ(s.post(QStringLiteral("/api/v1/trips/%1/close").arg(t.trip), t.worker.token).status, 200);
    EXPECT_EQ(s.request("POST", expensesPath(t.trip), t.worker.token, expenseBody(321.5), key).object(),
              first.object());
    // The key belongs to that trip.
    const QString otherTrip = idOf(createTrip(s, t.worker.token, QStringLiteral("Otro")));
    // The same key on another trip of the same worker is answered 422.
    EXPECT_EQ(s.request("POST", expensesPath(otherTrip), t.worker.token, expenseBody(1), key).status, 422);
    // Keys are per company: another company may use the same one.
    const Setup other = setUpTrip(QStringLiteral("Otra clave S.A."));
    // Another company's worker sends the same key and gets a new expense with its own id.
    const ApiResponse elsewhere = s.request("POST", expensesPath(other.trip), other.worker.token, expenseBody(5), key);
    EXPECT_EQ(elsewhere.status, 201);
    EXPECT_NE(idOf(elsewhere.object()), idOf(first.object()));
}

// A lower-case UUID key becomes the new expense's id when no expense has it yet.
TEST_P(ExpensesTest, AKeyShapedLikeAnIdNamesTheExpenseWhenThatIdIsFree) {
    ServerProcess& s = server();
    const Setup t = setUpTrip(QStringLiteral("Ids S.A."));
    const auto createWithKey = [&](const Setup& setup, const QByteArray& key) {
        const QList<QPair<QByteArray, QByteArray>> header{{"Idempotency-Key", key}};
        const ApiResponse response =
            s.request("POST", expensesPath(setup.trip), setup.worker.token, expenseBody(10), header);
        EXPECT_EQ(response.status, 201) << key.toStdString();
        return idOf(response.object());
    };
    const QByteArray clientId = "0f1e2d3c-4b5a-4697-8877-665544332211";
    // The created expense's id equals the key, and the trip's list shows the same id.
    EXPECT_EQ(createWithKey(t, clientId), QString::fromLatin1(clientId));
    EXPECT_EQ(idOf(s.get(expensesPath(t.trip), t.worker.token).array()[0].toObject()), QString::fromLatin1(clientId));
    // Taken by another company's expense, or not in the lower-case form: the server names it.
    const Setup other = setUpTrip(QStringLiteral("Otros ids S.A."));
    // The id is already taken by the first company's expense, so the server picks another.
    EXPECT_NE(createWithKey(other, clientId), QString::fromLatin1(clientId));
    const QByteArray upper = "ABCDEF00-1111-4222-8333-444455556666";
    // An upper-case key is never used as the id, even though no expense has it.
    EXPECT_NE(createWithKey(t, upper), QString::fromLatin1(upper));
}

// Twelve threads send the same key and body at once; all must get 201 with one shared id, and the
// trip must hold one expense.
TEST_P(ExpensesTest, ConcurrentRepeatsOfOneKeyCreateOneExpense) {
    ServerProcess& s = server();
    const Setup t = setUpTrip(QStringLiteral("Concurrencia S.A."));
    constexpr int kRequests = 12;
    std::vector<ApiResponse> answers(kRequests);
    std::vector<std::thread> threads;
    for (int i = 0; i < kRequests; ++i)
        threads.emplace_back([&, i] {
            answers[i] = s.request("POST", expensesPath(t.trip), t.worker.token, expenseBody(77),
                                   {{"Idempotency-Key", "outbox-9c1d"}});
        });
    for (std::thread& thread : threads) thread.join();
    QSet<QString> ids;
    for (const ApiResponse& answer : answers) {
        EXPECT_EQ(answer.status, 201) << answer.body.toStdString();
        ids.insert(idOf(answer.object()));
    }
    EXPECT_EQ(ids.size(), 1);
    EXPECT_EQ(s.get(expensesPath(t.trip), t.worker.token).array().size(), 1);
}

TEST_P(ExpensesTest, FiscalUuidLookUpStaysInsideTheCompany) {
    ServerProcess& s = server();
    const Setup a = setUpTrip(QStringLiteral("UUID A"));
    const Setup b = setUpTrip(QStringLiteral("UUID B"));
    const QString uuid = QStringLiteral("aa11bb22-cc33-4d44-8e55-ff6677889900");
    QJsonObject body = expenseBody(580);
    // Company B's expense carries the UUID first, so a look-up that crossed companies would find
    // it.
    body[QStringLiteral("uuid_cfdi")] = uuid;
    createExpense(s, b.worker.token, b.trip, body);
    // Company A's expense gets notes and a receipt, fields the colleague's view must leave out.
    body[QStringLiteral("descripcion")] = QStringLiteral("Cena con cliente");
    body[QStringLiteral("ruta_archivo_pdf")] =
        s.upload(a.worker.token, "%PDF-1.4 factura", QStringLiteral("factura.pdf")).object()[QStringLiteral("url")];
    const QJsonObject stored = createExpense(s, a.worker.token, a.trip, body);

    // A colleague gets what the duplicate warning names; the trip's people get the whole record.
    const TestAccount colleague = s.createUser(a.company, QStringLiteral("colaborador"));
    const TestAccount accountant = s.createUser(a.company, QStringLiteral("contador"));
    // Upper case and spaces written as %20 still find the lower-case UUID that was stored.
    const QString path = QStringLiteral("/api/v1/expenses?uuid_cfdi=%20%1%20").arg(uuid.toUpper());
    const ApiResponse found = s.get(path, colleague.token);
    ASSERT_EQ(found.status, 200);
    ASSERT_EQ(found.array().size(), 1);
    const QJsonObject named = found.array()[0].toObject();
    // The colleague sees these fields exactly as they were stored.
    for (const char* key :
         {"id", "viaje_id", "monto", "fecha", "proveedor", "categoria", "uuid_cfdi", "created_at", "updated_at"})
        EXPECT_EQ(named[QLatin1String(key)], stored[QLatin1String(key)]) << key;
    // ...and these fields come back null.
    for (const char* key : {"subcategoria", "descripcion", "ruta_archivo_pdf", "ruta_archivo_xml", "ruta_archivo_foto"})
        EXPECT_TRUE(named[QLatin1String(key)].isNull()) << key;
    // The trip's owner, a contador and the company's admin each get the whole stored record.
    for (const QString& token : {a.worker.token, accountant.token, a.company.admin.token}) {
        const QJsonArray whole = s.get(path, token).array();
        ASSERT_EQ(whole.size(), 1);
        EXPECT_EQ(whole[0].toObject(), stored);
    }
    // An unknown UUID gives an empty list; a missing parameter gives 400, and a missing token
    // gives 401.
    EXPECT_TRUE(s.get(QStringLiteral("/api/v1/expenses?uuid_cfdi=00000000-0000-4000-8000-000000000000"), a.worker.token)
                    .array()
                    .isEmpty());
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/expenses"), a.worker.token).status, 400);
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/expenses?uuid_cfdi=") + uuid).status, 401);
}

TEST_P(ExpensesTest, ManyFiscalUuidsAreLookedUpAtOnceWithTheSamePrivacy) {
    ServerProcess& s = server();
    const Setup a = setUpTrip(QStringLiteral("Lote A"));
    const Setup b = setUpTrip(QStringLiteral("Lote B"));
    const QString shared = QStringLiteral("bb11bb22-cc33-4d44-8e55-ff6677889900");
    const QString otherCompanyOnly = QStringLiteral("cc11bb22-cc33-4d44-8e55-ff6677889900");
    QJsonObject body = expenseBody(640);
    body[QStringLiteral("uuid_cfdi")] = otherCompanyOnly;
    createExpense(s, b.worker.token, b.trip, body);
    body[QStringLiteral("uuid_cfdi")] = shared;
    createExpense(s, b.worker.token, b.trip, body);
    body[QStringLiteral("descripcion")] = QStringLiteral("Hotel del congreso");
    body[QStringLiteral("ruta_archivo_pdf")] =
        s.upload(a.worker.token, "%PDF-1.4 factura", QStringLiteral("factura.pdf")).object()[QStringLiteral("url")];
    const QJsonObject stored = createExpense(s, a.worker.token, a.trip, body);
    const QJsonObject trip = s.get(QStringLiteral("/api/v1/trips/") + a.trip, a.worker.token).object();

    // The known UUIDs sit past the first chunk of a full request, written as a person might paste them.
    QJsonArray asked;
    for (int i = 0; i < 4998; ++i)
        asked.append(QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QChar('0')));
    asked.append(QStringLiteral(" %1 ").arg(shared.toLower()));
    asked.append(otherCompanyOnly);
    const QString path = QStringLiteral("/api/v1/expenses/uuid-lookup");
    // Posts the whole list for `token`, expects one result per entry asked, and returns the
    // results by UUID together with the "viajes" array.
    const auto lookUp = [&](const QString& token) {
        const ApiResponse answer = s.post(path, token, QJsonObject{{QStringLiteral("uuids"), asked}});
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        QHash<QString, QJsonArray> byUuid;
        for (const QJsonValue& result : answer.object()[QStringLiteral("resultados")].toArray())
            byUuid.insert(result[QStringLiteral("uuid")].toString(), result[QStringLiteral("gastos")].toArray());
        EXPECT_EQ(byUuid.size(), asked.size());
        return std::pair{byUuid, answer.object()[QStringLiteral("viajes")].toArray()};
    };

    const TestAccount colleague = s.createUser(a.company, QStringLiteral("colaborador"));
    const auto [named, trips] = lookUp(colleague.token);
    ASSERT_EQ(named[shared.toUpper()].size(), 1);
    // The UUID only company B used, and any filler, get an empty list for company A's colleague.
    EXPECT_TRUE(named[otherCompanyOnly.toUpper()].isEmpty());
    EXPECT_TRUE(named[asked[0].toString()].isEmpty());
    const QJsonObject single =
        s.get(QStringLiteral("/api/v1/expenses?uuid_cfdi=") + shared, colleague.token).array()[0].toObject();
    // Each batch entry for the colleague equals what the single look-up returns, notes left out.
    EXPECT_EQ(named[shared.toUpper()][0].toObject(), single);
    EXPECT_TRUE(single[QStringLiteral("descripcion")].isNull());
    // The one trip in the answer is A's, with the same name and code as the trip's own record.
    ASSERT_EQ(trips.size(), 1);
    const QJsonObject where = trips[0].toObject();
    EXPECT_EQ(where[QStringLiteral("id")], a.trip);
    EXPECT_EQ(where[QStringLiteral("nombre")], trip[QStringLiteral("nombre")]);
    EXPECT_EQ(where[QStringLiteral("codigo")], trip[QStringLiteral("codigo")]);
    EXPECT_FALSE(where[QStringLiteral("codigo")].toString().isEmpty());
    EXPECT_FALSE(where[QStringLiteral("usuario_nombre")].toString().isEmpty());
    // The trip's owner gets the whole stored record in the batch as well.
    EXPECT_EQ(lookUp(a.worker.token).first[shared.toUpper()][0].toObject(), stored);

    // A 5001st entry makes the request too long, and it is refused as the first case below.
    asked.append(QStringLiteral("dd11bb22-cc33-4d44-8e55-ff6677889900"));
    struct Refused {
        QJsonValue body;
        QString token;
        int status;
    };
    // Refused in turn: too many entries, a string instead of a list, a number inside the list, a
    // blank entry, and a request without a token (401).
    for (const Refused& refused :
         {Refused{QJsonObject{{QStringLiteral("uuids"), asked}}, colleague.token, 400},
          Refused{QJsonObject{{QStringLiteral("uuids"), shared}}, colleague.token, 400},
          Refused{QJsonObject{{QStringLiteral("uuids"), QJsonArray{shared, 7}}}, colleague.token, 400},
          Refused{QJsonObject{{QStringLiteral("uuids"), QJsonArray{shared, QStringLiteral(" ")}}}, colleague.token,
                  400},
          Refused{QJsonObject{{QStringLiteral("uuids"), QJsonArray{shared}}}, QString(), 401}}) {
        const ApiResponse answer = s.post(path, refused.token, refused.body);
        EXPECT_EQ(answer.status, refused.status) << answer.body.toStdString();
        if (refused.status == 400) {
            EXPECT_FALSE(answer.error().isEmpty());
        }
    }
}

// Instantiates the fixture's tests on both database engines.
KOVALTA_ON_BOTH_ENGINES(ExpensesTest);

}  // namespace
}  // namespace kovalta::testing
