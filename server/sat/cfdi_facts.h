#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace kovalta::server {

// What the SAT's status service needs of a CFDI, read from the stored XML
// itself (never from what a client said of it). Texts as written in the file.
struct CfdiFacts {
    QString version;  // "4.0", "3.3", "3.2"
    QString uuid;     // of the Timbre Fiscal Digital
    QString rfcEmisor;
    QString rfcReceptor;
    QString total;
    QString sello;  // the issuer's seal
};

// Nothing when the bytes are not a CFDI or lack one of the fields.
std::optional<CfdiFacts> readCfdiFacts(const QByteArray& xml);

}  // namespace kovalta::server
