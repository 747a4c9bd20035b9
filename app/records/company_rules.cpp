/*
 * Checks for the company forms and the text shown when a console request fails. Both checks trim
 * their input first, so surrounding blanks never decide the result.
 */
#include "records/company_rules.h"

#include "core/common/errors.h"

#include <QRegularExpression>

namespace kovalta {

QString rfcLengthError(const QString& rfc) {
    const qsizetype length = rfc.trimmed().size();
    return length == 12 || length == 13 ? QString() : QStringLiteral("El RFC debe tener 12 o 13 caracteres.");
}

QString contactEmailError(const QString& email) {
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    const QString trimmed = email.trimmed();
    if (trimmed.isEmpty() || pattern.match(trimmed).hasMatch()) return {};
    return QStringLiteral("Ingresa un correo válido.");
}

QString consoleFailureText(const std::exception& error) {
    QString text = errorText(error);
    const QString prefix = QStringLiteral("Exception: ");
    // Only one leading prefix is removed, so "Exception: Exception: x" keeps the second one.
    if (text.startsWith(prefix)) text.remove(0, prefix.size());
    return text;
}

}  // namespace kovalta
