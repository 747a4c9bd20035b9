// The PDF text module: the only code that links the PDF library, loaded by core/platform/pdf_text.cpp the first
// time a PDF is read.
#include "core/platform/pdf_text_entry.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <algorithm>
#include <memory>
#include <mutex>

extern "C" KOVALTA_PDF_TEXT_EXPORT int kovalta_pdf_read_pages(const char* path, int maxPages, KovaltaPdfPageSink sink,
                                                              void* context) {
    // Poppler writes its complaints about damaged files to stderr; they say nothing to a user.
    static std::once_flag quiet;
    std::call_once(quiet, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
    const std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
    if (!document) return 1;
    if (document->is_locked()) return 2;
    const int pages = std::min(document->pages(), maxPages);
    for (int i = 0; i < pages; ++i) {
        const std::unique_ptr<poppler::page> page(document->create_page(i));
        if (!page) continue;
        const poppler::byte_array utf8 = page->text().to_utf8();
        if (!sink(utf8.data(), static_cast<long long>(utf8.size()), context)) break;
    }
    return 0;
}
