/*
 * Uses an AppError's prefixed toString(); any other exception gives its what() read as UTF-8.
 */
#include "core/common/errors.h"

namespace kovalta {

QString errorText(const std::exception& e) {
    if (auto* app = dynamic_cast<const AppError*>(&e)) return app->toString();
    return QString::fromUtf8(e.what());
}

}  // namespace kovalta
