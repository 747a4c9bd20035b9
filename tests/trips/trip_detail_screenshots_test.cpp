// Screenshots of the trip detail screen and its receipt dialogs, light and dark.

#include "features/expenses/presentation/dialogs/receipt_details_dialog.h"
#include "features/expenses/presentation/dialogs/receipt_photo_viewer_dialog.h"
#include "support/fake_platform.h"
#include "support/screenshots.h"
#include "support/test_files.h"
#include "trips/trip_detail_harness.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// Draws a 640 by 420 image with text set 40 pixels in from each edge and answers it encoded as
// PNG. The painter is ended before saving so the drawing is finished when the image is encoded.
QByteArray samplePhoto() {
    QImage image(640, 420, QImage::Format_RGB32);
    image.fill(QColor(0xF4, 0xEE, 0xE0));
    QPainter p(&image);
    p.setPen(QColor(0x33, 0x33, 0x33));
    QFont f = p.font();
    f.setPixelSize(28);
    p.setFont(f);
    p.drawText(image.rect().adjusted(40, 40, -40, -40), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("TICKET DE COMPRA\nRestaurante El Mirador\nTotal: $1,234.50"));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Seeds twelve expenses on one trip, then captures page two, the same trip once closed, and the
// receipt details and photo viewer dialogs for the expense that has receipts.
TEST(TripDetailScreenshots, TwelveExpensesOnPageTwoAndTheReceiptDialogs) {
    FakePlatform platform;
    ServerProcess server;
    server.start();
    const TestCompany company = server.createCompany(QStringLiteral("Logística del Bajío"));
    const TestAccount user = server.createUser(company, QStringLiteral("colaborador"));
    const QString tripId =
        createTripOnServer(server, user, company.admin.token, QStringLiteral("Visita a planta Monterrey"),
                           QStringLiteral("Auditoría de proveedores y visita a planta."));
    // The upload's answered url is used as the PDF path of the last expense.
    const QString pdf =
        server.upload(user.token, "%PDF-1.4 factura", QStringLiteral("factura.pdf")).object()["url"].toString();
    const QString photoPath = writeTestFile(platform.dir.filePath(QStringLiteral("ticket.png")), samplePhoto());
    const QStringList suppliers = {"Hotel Fiesta Inn",
                                   "Gasolinera Pemex",
                                   "Restaurante El Mirador",
                                   "Uber",
                                   "Hotel Sol",
                                   "Taxi Aeropuerto",
                                   "Cafetería Central",
                                   "OXXO",
                                   "Estacionamiento Plaza",
                                   "Farmacia Guadalajara",
                                   "Papelería Lumen",
                                   "Casetas Autopista"};
    // Matched to the suppliers by index.
    const QStringList categories = {"Hospedaje", "Combustible", "Alimentos",  "Transporte", "Hospedaje", "Transporte",
                                    "Alimentos", "Otros",       "Transporte", "Otros",      "Otros",     "Transporte"};
    QString withReceipts;
    for (int i = 0; i < 12; ++i) {
        ExpenseSeed seed;
        // Rises by 97.25 per expense: the first is 180.50 and the twelfth is 180.5 + 11 × 97.25 =
        // 1250.25.
        seed.monto = 180.5 + i * 97.25;
        seed.proveedor = suppliers[i];
        seed.categoria = categories[i];
        // Cycles the day through 1 to 4, so the sixth expense (i = 5) is dated 2026-06-02; the
        // single leading zero only works because the day never passes 9.
        seed.fecha = QStringLiteral("2026-06-0%1").arg(1 + i % 4);
        // Every third expense (i = 0, 3, 6, 9) gets the long description; i = 11 gets its own
        // below.
        if (i % 3 == 0) seed.descripcion = QStringLiteral("Consumo de trabajo con cliente, factura solicitada en caja");
        // These two land on page 2: a server PDF with a photo, and an XML gone from the disk.
        if (i == 11) {
            seed.pdf = pdf;
            seed.foto = photoPath;
            seed.descripcion = QStringLiteral("Casetas México-Querétaro, ida y vuelta");
        }
        // Points at a file in the test folder that is never written.
        if (i == 7) seed.xml = platform.dir.filePath(QStringLiteral("movido.xml"));
        const QString id = seedExpense(server, company.admin.token, tripId, seed);
        if (i == 11) withReceipts = id;
    }
    DetailHarness h(server.baseUrl());
    h.signIn(user);

    saveScreenshots(QStringLiteral("trip-detail-page2"), [&]() -> QWidget* {
        // Built hidden, since the screenshot helper receives the widget from this factory; the
        // click moves it to page two first.
        TripDetailScreen* detail = h.build(tripId, {1280, 720}, false);
        click(detail, QStringLiteral("pagination_next_page"));
        return detail;
    });

    // Closed, the trip's column holds its closing card too and scrolls.
    const ApiResponse closed = server.post(QStringLiteral("/api/v1/trips/%1/close").arg(tripId), user.token);
    // The collaborator closes the trip with their own token.
    ASSERT_EQ(closed.status, 200) << closed.body.toStdString();
    saveScreenshots(QStringLiteral("trip-detail-closed"), [&]() -> QWidget* {
        return h.build(tripId, {1280, 720}, false);
    });

    // Picks the receipt-bearing expense out of the trip's loaded list, and throws if it is not
    // there.
    const Expense expense = [&] {
        for (const Expense& e : runTask(h.expenses.getExpensesForTrip(tripId)))
            if (e.id() == withReceipts) return e;
        throw std::runtime_error("missing expense");
    }();
    const Trip trip = h.fetchTrip(tripId);
    // The receipt dialogs open files through this opener, built from the file service, the trip
    // and the signed-in user.
    ReceiptOpener opener(&h.files, trip, &h.session.currentUser());
    saveScreenshots(QStringLiteral("receipt-details"),
                    [&]() -> QWidget* { return new ReceiptDetailsDialog(expense, false, {}, {}, &opener, nullptr); },
                    {QSize(620, 720)});
    saveScreenshots(QStringLiteral("photo-viewer"),
                    [&]() -> QWidget* {
                        auto* viewer = new ReceiptPhotoViewerDialog(photoPath, expense, &opener, nullptr);
                        return viewer;
                    },
                    {QSize(760, 680)});
}

}  // namespace
