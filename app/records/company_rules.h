#pragma once

#include <QString>

#include <exception>

namespace kovalta {

// The checks the company forms share; each answers its message, or empty text when the value passes.

// A trimmed length other than 12 (company) or 13 (person) characters, empty included.
QString rfcLengthError(const QString& rfc);
// A contact e-mail: blank passes; otherwise something@something.something without blanks.
QString contactEmailError(const QString& email);

// A failure's text form without the leading "Exception: ", as the console and
// its registration form show it.
QString consoleFailureText(const std::exception& error);

}  // namespace kovalta
