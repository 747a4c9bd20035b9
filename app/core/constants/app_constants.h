#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace kovalta {

// The fixed expense catalogue: categories and their subcategories. Nothing
// outside the client can change it.
class AppConstants {
public:
    AppConstants() = delete;

    // In drop-down order; "Otros", the catch-all, stays last.
    static const QStringList expenseCategories;
    // Category -> its subcategories; the first one is the category's default.
    static const QMap<QString, QStringList> expenseSubcategories;

    // Exact, case-sensitive lookup; any other text gets the one-entry list
    // "GENERAL", so the answer is never empty.
    static const QStringList& getSubcategoriesFor(const QString& category);
};

}  // namespace kovalta
