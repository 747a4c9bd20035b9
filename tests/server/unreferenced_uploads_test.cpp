// Uploads that no expense uses are removed once they are old enough.

#include <QThread>

#include "server_fixture.h"
#include "trip_helpers.h"

namespace kovalta::testing {
namespace {

class UnreferencedUploadsTest : public EngineTest {
protected:
    // Uploads a small body built from the file name and returns the "url" field of the 201
    // response. Any other status throws with the response body as its message, so a failed upload
    // stops the test before its URL is used.
    static QString upload(ServerProcess& s, const QString& token, const QString& name) {
        const ApiResponse response = s.upload(token, "contenido de " + name.toUtf8(), name);
        if (response.status != 201) throw std::runtime_error(response.body.toStdString());
        return response.object()[QStringLiteral("url")].toString();
    }
};

TEST_P(UnreferencedUploadsTest, StartSweepRemovesOldUploadsNoExpenseUses) {
    // The age is one second so that the 1.5 second sleep below makes every upload old enough for
    // the sweep that runs when the server starts again.
    ServerProcess s(optionsWith({QStringLiteral("--unreferenced-upload-age"), QStringLiteral("1s")}));
    const TestCompany company = s.createCompany(QStringLiteral("Barrido S.A."));
    const QString token = company.admin.token;
    const QString tripId = idOf(createTrip(s, token, QStringLiteral("Viaje con recibos")));

    const QString abandoned = upload(s, token, QStringLiteral("cancelado.pdf"));
    const QString pdf = upload(s, token, QStringLiteral("factura.pdf"));
    const QString xml = upload(s, token, QStringLiteral("factura.xml"));
    const QString photo = upload(s, token, QStringLiteral("ticket.jpg"));
    const QString laterDeleted = upload(s, token, QStringLiteral("borrado.pdf"));

    QJsonObject kept = expenseBody(250);
    kept[QStringLiteral("ruta_archivo_pdf")] = pdf;
    kept[QStringLiteral("ruta_archivo_xml")] = xml;
    // The photo is stored as the base URL plus the path, so the sweep must also treat a full
    // address as a reference to the upload.
    kept[QStringLiteral("ruta_archivo_foto")] = s.baseUrl() + photo;  // a full address counts too
    createExpense(s, token, tripId, kept);
    QJsonObject removed = expenseBody(90);
    removed[QStringLiteral("ruta_archivo_pdf")] = laterDeleted;
    const QString removedId = idOf(createExpense(s, token, tripId, removed));
    // The delete must succeed before the 404 check below can show that removing the expense also
    // removed its only file.
    ASSERT_EQ(s.del(QStringLiteral("/api/v1/expenses/%1").arg(removedId), token).status, 204);
    // Deleting its last expense already removed that one; the sweep takes the abandoned upload.
    EXPECT_EQ(s.get(laterDeleted).status, 404);

    QThread::msleep(1500);  // every upload is now older than the configured age
    // After the restart, only the abandoned upload is both old and unreferenced. The sweep should
    // remove exactly that one, which the log line below checks with a count of 1.
    s.restart();

    EXPECT_EQ(s.get(abandoned).status, 404);
    EXPECT_EQ(s.get(laterDeleted).status, 404);
    // The PDF, XML and photo are referenced by the kept expense, so they must still be served even
    // though they are older than the age.
    for (const QString& used : {pdf, xml, photo}) EXPECT_EQ(s.get(used).status, 200) << used.toStdString();
    EXPECT_TRUE(s.log().contains(QStringLiteral("eliminados: 1"))) << s.log().toStdString();
}

TEST_P(UnreferencedUploadsTest, UploadsYoungerThanTheAgeStay) {
    ServerProcess s(optionsWith({}));  // the default age: a day
    const TestCompany company = s.createCompany(QStringLiteral("Reciente S.A."));
    const QString fresh = upload(s, company.admin.token, QStringLiteral("recien_subido.pdf"));
    // The restart runs the sweep, but this upload is only moments old against a one-day age, so it
    // must survive.
    s.restart();
    EXPECT_EQ(s.get(fresh).status, 200);
}

KOVALTA_ON_BOTH_ENGINES(UnreferencedUploadsTest);

}  // namespace
}  // namespace kovalta::testing
