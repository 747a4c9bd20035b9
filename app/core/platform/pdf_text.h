#pragma once

#include <QString>

#include <functional>

namespace kovalta::platform {

enum class PdfTextStatus { read, unreadable, locked, unavailable };

// Hands the text of a PDF's pages, from the first, to `onPage` until it returns false or `maxPages` were read.
// The PDF library loads on the first call, so that starting the program never pays for it and its dependencies.
// Any thread.
PdfTextStatus readPdfPages(const QString& path, int maxPages, const std::function<bool(const QString&)>& onPage);

}  // namespace kovalta::platform
