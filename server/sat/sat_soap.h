#pragma once

#include <QByteArray>
#include <QString>

#include "store/records.h"

namespace kovalta::server {

inline constexpr const char* kSatSoapAction = "http://tempuri.org/IConsultaCFDIService/Consulta";
inline constexpr const char* kSatDefaultUrl =
    "https://consultaqr.facturaelectronica.sat.gob.mx/ConsultaCFDIService.svc";

// The SOAP 1.1 request of the service's Consulta operation; the expression is
// written as XML text by the writer, escaped once.
QByteArray consultaEnvelope(const QString& expression);

// What one HTTP exchange with the service came to. A status of 0 means no
// answer at all (refused, timed out, cut).
struct SatHttpAnswer {
    int status = 0;
    QByteArray body;
    QString failure;  // for the log, when there was no answer
};

// The state an answer stands for, with the SAT's texts. No answer, a 5xx or
// anything that is not a ConsultaResult is error_consulta (retried later),
// never a cancellation; "N - 601" is no_verificable.
SatStatus interpretAnswer(const SatHttpAnswer& answer);

}  // namespace kovalta::server
