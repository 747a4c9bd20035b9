/*
 * Builds UUID text from QUuid::createUuid, dropping the surrounding braces.
 */
#include "core/common/uuid.h"

#include <QUuid>

namespace kovalta {

QString newUuidV4() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace kovalta
