/*
 * Collects UUID-shaped strings from a PDF's text, upper-cased and each kept once. A missing or
 * oversized file is rejected before any reading. Otherwise platform::readPdfPages feeds each
 * page's text to a callback that gathers matches and decides whether to continue. Its status
 * becomes an error message, returned alongside any UUIDs already found.
 */
#include "features/expenses/domain/services/pdf_fiscal_uuids.h"

#include "core/platform/pdf_text.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

namespace kovalta {

namespace {

// Built once and shared by every call; case-insensitive, so lower-case UUIDs match and are
// upper-cased below.
const QRegularExpression& uuidPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

}  // namespace

PdfFiscalUuids fiscalUuidsInPdf(const QString& path, const PdfReadLimits& limits) {
    PdfFiscalUuids result;
    const QFileInfo info(path);
    if (!info.isFile()) {
        result.error = QStringLiteral("no se encontró el archivo");
        return result;
    }
    if (info.size() > limits.maxBytes) {
        // Whole megabytes in the message: the default 64 MiB limit reads as 64.
        result.error = QStringLiteral("el PDF supera los %1 MB").arg(limits.maxBytes / (1024 * 1024));
        return result;
    }
    QElapsedTimer clock;
    clock.start();
    const auto status = platform::readPdfPages(path, limits.maxPages, [&](const QString& text) {
        for (auto match = uuidPattern().globalMatch(text); match.hasNext();) {
            const QString uuid = match.next().captured().toUpper();
            // A UUID printed twice, or once on each page, is kept only at its first place.
            if (!result.uuids.contains(uuid)) result.uuids << uuid;
        }
        // Returning false stops reading once the time limit has passed; the page in hand has
        // already been scanned.
        return clock.elapsed() < limits.maxMilliseconds;
    });
    switch (status) {
    case platform::PdfTextStatus::read: break;
    case platform::PdfTextStatus::locked: result.error = QStringLiteral("el PDF está protegido con contraseña"); break;
    case platform::PdfTextStatus::unreadable: result.error = QStringLiteral("no es un PDF legible"); break;
    case platform::PdfTextStatus::unavailable:
        result.error = QStringLiteral("no se pudo cargar el lector de PDF de la instalación");
        break;
    }
    return result;
}

}  // namespace kovalta
