/*
 * Reads PDF page text through a separately built module, loaded on first use from this library's
 * own folder. Each page's UTF-8 text reaches the caller's std::function through a C callback, and
 * the module's numeric result becomes a status.
 */
#include "core/platform/pdf_text.h"

#include "core/common/file_names.h"
#include "core/platform/pdf_text_entry.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace kovalta::platform {

namespace {

// The folder this library was loaded from: the module is built and installed beside it.
QString ownFolder() {
    // Its address lies inside this library, so the platform can name the file that holds it.
    static const char anchor = 0;
#if defined(Q_OS_WIN)
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&anchor), &module))
        return {};
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return QFileInfo(QString::fromWCharArray(path, int(length))).absolutePath();
#else
    Dl_info info{};
    if (dladdr(&anchor, &info) == 0 || !info.dli_fname) return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
#endif
}

KovaltaPdfReadPages entryPoint() {
    // Built once, on the first call, as a thread-safe static. The static QLibrary keeps the module
    // loaded. A failed load or resolve stays null for the process, so later calls report
    // unavailable without retrying.
    static const KovaltaPdfReadPages entry = []() -> KovaltaPdfReadPages {
        static QLibrary module(QDir(ownFolder()).filePath(QStringLiteral("pdf_text.so")));
        if (!module.load()) return nullptr;
        return reinterpret_cast<KovaltaPdfReadPages>(module.resolve(kovaltaPdfReadPagesSymbol));
    }();
    return entry;
}

}  // namespace

PdfTextStatus readPdfPages(const QString& path, int maxPages, const std::function<bool(const QString&)>& onPage) {
    const KovaltaPdfReadPages read = entryPoint();
    if (!read) return PdfTextStatus::unavailable;
    const QByteArray encoded = pathForCLibrary(path);
    // A capture-less lambda converts to the C function pointer. The context carries the caller's
    // callback, and its bool becomes 1 to go on or 0 to stop.
    auto sink = [](const char* utf8, long long size, void* context) -> int {
        const auto& pageText = *static_cast<const std::function<bool(const QString&)>*>(context);
        return pageText(QString::fromUtf8(utf8, qsizetype(size))) ? 1 : 0;
    };
    auto* context = const_cast<std::function<bool(const QString&)>*>(&onPage);
    // Codes follow the entry header; 1 and any unknown value count as unreadable.
    switch (read(encoded.constData(), maxPages, sink, context)) {
    case 0: return PdfTextStatus::read;
    case 2: return PdfTextStatus::locked;
    default: return PdfTextStatus::unreadable;
    }
}

}  // namespace kovalta::platform
