#pragma once

// The one entry point of the PDF text module (pdf_text.so beside app.so). Plain C types only: the module is built
// apart from the application and loaded when a PDF is first read.

#if defined(_WIN32)
#define KOVALTA_PDF_TEXT_EXPORT __declspec(dllexport)
#else
#define KOVALTA_PDF_TEXT_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
// Gets one page's text in UTF-8; returns non-zero to go on to the next page.
using KovaltaPdfPageSink = int (*)(const char* utf8, long long size, void* context);
// 0 read, 1 not a readable PDF, 2 locked with a password.
using KovaltaPdfReadPages = int (*)(const char* path, int maxPages, KovaltaPdfPageSink sink, void* context);
}

inline constexpr char kovaltaPdfReadPagesSymbol[] = "kovalta_pdf_read_pages";
