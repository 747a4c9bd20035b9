#pragma once

#include "features/expenses/domain/services/cfdi_parser_service.h"

#include <QString>
#include <QStringList>

namespace kovalta::testing {

inline QString cfdiFixture(const QString& name) { return QStringLiteral(KOVALTA_FIXTURES_DIR "/cfdi/") + name; }

// Every field but the source path, one "name=value" line each, so two
// results compare with a readable difference.
QStringList describeInvoice(const CfdiInvoiceData& data);

}  // namespace kovalta::testing
