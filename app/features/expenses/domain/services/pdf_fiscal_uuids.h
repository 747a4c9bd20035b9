#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kovalta {

// How much of a PDF is read for the fiscal UUIDs it prints: an invoice shows
// its UUID on the first page or two, and a large or hostile file must not hold
// up the rest of an import.
struct PdfReadLimits {
    int maxPages = 5;
    int maxMilliseconds = 3000;  // checked between pages
    qint64 maxBytes = 64LL * 1024 * 1024;
};

struct PdfFiscalUuids {
    QStringList uuids{};             // upper case, in the order printed, each once
    std::optional<QString> error{};  // the file could not be read as a PDF
};

// The fiscal UUIDs printed in a PDF's text. Any thread; never throws.
PdfFiscalUuids fiscalUuidsInPdf(const QString& path, const PdfReadLimits& limits = {});

}  // namespace kovalta
