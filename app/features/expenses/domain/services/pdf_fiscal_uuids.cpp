#include "features/expenses/domain/services/pdf_fiscal_uuids.h"

#include "core/common/file_names.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>
#include <mutex>

namespace kovalta {

namespace {

const QRegularExpression& uuidPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Poppler writes its complaints about damaged files to stderr; they say nothing to a user.
void silencePoppler() {
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

}  // namespace

PdfFiscalUuids fiscalUuidsInPdf(const QString& path, const PdfReadLimits& limits) {
    silencePoppler();
    PdfFiscalUuids result;
    const QFileInfo info(path);
    if (!info.isFile()) {
        result.error = QStringLiteral("no se encontró el archivo");
        return result;
    }
    if (info.size() > limits.maxBytes) {
        result.error = QStringLiteral("el PDF supera los %1 MB").arg(limits.maxBytes / (1024 * 1024));
        return result;
    }
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(pathForCLibrary(path).toStdString()));
    if (!document || document->is_locked()) {
        result.error =
            document ? QStringLiteral("el PDF está protegido con contraseña") : QStringLiteral("no es un PDF legible");
        return result;
    }
    QElapsedTimer clock;
    clock.start();
    const int pages = std::min(document->pages(), limits.maxPages);
    for (int i = 0; i < pages && clock.elapsed() < limits.maxMilliseconds; ++i) {
        const std::unique_ptr<poppler::page> page(document->create_page(i));
        if (!page) continue;
        const poppler::byte_array utf8 = page->text().to_utf8();
        const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        for (auto match = uuidPattern().globalMatch(text); match.hasNext();) {
            const QString uuid = match.next().captured().toUpper();
            if (!result.uuids.contains(uuid)) result.uuids << uuid;
        }
    }
    return result;
}

}  // namespace kovalta
