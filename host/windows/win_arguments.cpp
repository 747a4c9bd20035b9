/*
 * Splits the Windows command line by the shell's rules and converts each argument from UTF-16 to a
 * QString through UTF-8, rejecting invalid sequences.
 */
#include "windows/win_arguments.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace kovalta::host {

namespace {
QString toUtf8Text(const wchar_t* element) {
    if (!element) return {};
    // With a source length of -1, the count includes the terminating null, hence the minus one.
    const int length =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, element, -1, nullptr, 0, nullptr, nullptr) - 1;
    // Covers both an empty argument (0) and a failed conversion, where the call returns 0 and
    // length becomes -1.
    if (length <= 0) return {};
    std::string utf8(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, element, -1, utf8.data(), length, nullptr, nullptr) == 0)
        return {};
    return QString::fromUtf8(utf8.data(), length);
}
}  // namespace

QStringList windowsCommandLineArguments() {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    QStringList arguments;
    if (!argv) return arguments;
    for (int i = 1; i < count; ++i) arguments << toUtf8Text(argv[i]);
    LocalFree(argv);
    return arguments;
}

}  // namespace kovalta::host
