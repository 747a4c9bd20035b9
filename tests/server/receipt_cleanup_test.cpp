// Stored receipts are deleted once no expense points at them any more.

#include "server_fixture.h"
#include "trip_helpers.h"

namespace kovalta::testing {
namespace {

// Each test starts with a company and one trip owned by its admin, and every request below uses
// the admin's token.
class ReceiptCleanupTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A skipped engine has no server to call, so setup stops here.
        if (IsSkipped()) return;
        company = server().createCompany(QStringLiteral("Limpieza S.A."));
        tripId = idOf(createTrip(server(), company.admin.token, QStringLiteral("Gira")));
    }

    QString upload(const QString& name) {
        // The content includes the name, so each uploaded file differs from the others.
        const ApiResponse response = server().upload(company.admin.token, "contenido " + name.toUtf8(), name);
        EXPECT_EQ(response.status, 201) << response.body.toStdString();
        // The returned url is what an expense stores and what stored() fetches later.
        return response.object()[QStringLiteral("url")].toString();
    }

    // Slots left out become JSON null, so every call sends all three receipt fields and unlinks
    // any receipt it leaves null.
    QJsonObject withReceipts(const QJsonValue& pdf, const QJsonValue& xml = QJsonValue(),
                             const QJsonValue& foto = QJsonValue()) {
        QJsonObject body = expenseBody(450);
        body[QStringLiteral("ruta_archivo_pdf")] = pdf;
        body[QStringLiteral("ruta_archivo_xml")] = xml;
        body[QStringLiteral("ruta_archivo_foto")] = foto;
        return body;
    }

    QString addExpense(const QJsonObject& body) {
        return idOf(createExpense(server(), company.admin.token, tripId, body));
    }

    void update(const QString& expenseId, const QJsonObject& body) {
        const ApiResponse response =
            server().put(QStringLiteral("/api/v1/expenses/%1").arg(expenseId), company.admin.token, body);
        // A fatal assertion inside a void helper ends only the helper, not the calling test.
        ASSERT_EQ(response.status, 200) << response.body.toStdString();
    }

    // Fetches the url without a token, and a 200 means the file is still kept.
    bool stored(const QString& url) { return server().get(url).status == 200; }

    TestCompany company;
    QString tripId;
};

TEST_P(ReceiptCleanupTest, ReplacingOrUnlinkingAReceiptDeletesTheFileItNoLongerUses) {
    const QString oldPdf = upload(QStringLiteral("vieja.pdf"));
    const QString newPdf = upload(QStringLiteral("nueva.pdf"));
    const QString xml = upload(QStringLiteral("cfdi.xml"));
    const QString photo = upload(QStringLiteral("ticket.jpg"));
    const QString expenseId = addExpense(withReceipts(oldPdf, xml, photo));

    // Only the PDF changes here. The old PDF must go, while the XML and the photo, which are named
    // again, must stay.
    update(expenseId, withReceipts(newPdf, xml, photo));
    EXPECT_FALSE(stored(oldPdf));
    EXPECT_TRUE(stored(newPdf));
    EXPECT_TRUE(stored(xml)) << "a receipt the update keeps stays";

    // Setting the XML to null unlinks it, and since no other expense names it, the file is
    // deleted.
    update(expenseId, withReceipts(newPdf, QJsonValue(), photo));
    EXPECT_FALSE(stored(xml));
    EXPECT_TRUE(stored(photo));
}

TEST_P(ReceiptCleanupTest, AFileStillReferencedElsewhereStaysUntilItsLastExpenseLetsGo) {
    const QString shared = upload(QStringLiteral("compartido.pdf"));
    const QString viaAddress = upload(QStringLiteral("direccion.pdf"));
    // The shared PDF is named by two expenses. viaAddress is named here by its relative url and
    // below by the base url joined to that url.
    const QString first = addExpense(withReceipts(shared, QJsonValue(), viaAddress));
    const QString second = addExpense(withReceipts(shared));
    // Another expense names the same stored file by its full address.
    addExpense(withReceipts(QJsonValue(), QJsonValue(), server().baseUrl() + viaAddress));

    ASSERT_EQ(server().del(QStringLiteral("/api/v1/expenses/%1").arg(first), company.admin.token).status, 204);
    EXPECT_TRUE(stored(shared));
    EXPECT_TRUE(stored(viaAddress));
    // Once the second expense is gone, nothing names the shared PDF any more, while viaAddress is
    // still named by the third expense.
    ASSERT_EQ(server().del(QStringLiteral("/api/v1/expenses/%1").arg(second), company.admin.token).status, 204);
    EXPECT_FALSE(stored(shared));
}

TEST_P(ReceiptCleanupTest, DeletingATripDeletesItsReceiptsButNeverAnUploadNotYetReferenced) {
    const QString pdf = upload(QStringLiteral("factura.pdf"));
    const QString photo = upload(QStringLiteral("foto.png"));
    // Uploaded but never put on any expense, so no deletion below may touch it.
    const QString pending = upload(QStringLiteral("recien_subido.pdf"));
    const QString expenseId = addExpense(withReceipts(pdf));
    addExpense(withReceipts(QJsonValue(), QJsonValue(), photo));

    // Changes that never referenced it leave the fresh upload alone.
    update(expenseId, withReceipts(QJsonValue()));
    EXPECT_FALSE(stored(pdf));
    ASSERT_EQ(server().del(QStringLiteral("/api/v1/trips/%1").arg(tripId), company.admin.token).status, 204);
    EXPECT_FALSE(stored(photo));
    EXPECT_TRUE(stored(pending));
}

TEST_P(ReceiptCleanupTest, ARefusedChangeDeletesNothing) {
    const QString pdf = upload(QStringLiteral("cerrado.pdf"));
    const QString expenseId = addExpense(withReceipts(pdf));
    // Closing the trip makes both the update and the deletion below come back with 409.
    ASSERT_EQ(server().post(QStringLiteral("/api/v1/trips/%1/close").arg(tripId), company.admin.token).status, 200);
    EXPECT_EQ(
        server()
            .put(QStringLiteral("/api/v1/expenses/%1").arg(expenseId), company.admin.token, withReceipts(QJsonValue()))
            .status,
        409);
    EXPECT_EQ(server().del(QStringLiteral("/api/v1/expenses/%1").arg(expenseId), company.admin.token).status, 409);
    // A refused change must leave the receipt stored.
    EXPECT_TRUE(stored(pdf));
}

KOVALTA_ON_BOTH_ENGINES(ReceiptCleanupTest);

}  // namespace
}  // namespace kovalta::testing
