/*
 * Turns the process arguments into text: on Windows from the wide command line, elsewhere from
 * argv bytes decoded as strict UTF-8.
 */
#include "host_arguments.h"

#include <QStringDecoder>

#ifdef Q_OS_WIN
#include "windows/win_arguments.h"
#endif

namespace kovalta::host {

QString argumentFromBytes(const QByteArray& bytes) {
    // Stateless, so each argument decodes alone; any invalid sequence sets hasError, which gives
    // the empty string.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

QStringList collectArguments(int argc, const char* const* argv) {
#ifdef Q_OS_WIN
    (void)argc;
    (void)argv;
    return windowsCommandLineArguments();
#else
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << (argv[i] ? argumentFromBytes(QByteArray(argv[i])) : QString());
    return arguments;
#endif
}

}  // namespace kovalta::host
