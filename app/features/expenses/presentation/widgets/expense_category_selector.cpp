/*
 * Keeps an expense's category and subcategory as plain strings and edits them through two combo
 * boxes filled from the catalogue. The boxes are created as children of the given widget, not of
 * this object. Only a user's choice (activated) writes back to the strings, so a stored value that
 * is missing from the catalogue survives being displayed.
 */
#include "features/expenses/presentation/widgets/expense_category_selector.h"

#include "core/constants/app_constants.h"

#include <QComboBox>

namespace kovalta {

ExpenseCategorySelector::ExpenseCategorySelector(QString category, QString subcategory, QWidget* parent)
    : QObject(parent), _category(std::move(category)), _subcategory(std::move(subcategory)) {
    _categoryBox = new QComboBox(parent);
    _categoryBox->setObjectName(QStringLiteral("expense_category_dropdown"));
    _categoryBox->addItems(AppConstants::expenseCategories);
    // indexOf gives -1 for a category outside the catalogue; max turns that into 0, so the first
    // entry is shown while _category keeps the stored value.
    _categoryBox->setCurrentIndex(std::max(0, static_cast<int>(AppConstants::expenseCategories.indexOf(_category))));
    _subcategoryBox = new QComboBox(parent);
    _subcategoryBox->setObjectName(QStringLiteral("expense_subcategory_dropdown"));
    _subcategoryBox->setPlaceholderText(QStringLiteral("Selecciona el rubro"));
    _showSubcategories();
    // activated: only what the user chooses changes the values.
    connect(_categoryBox, &QComboBox::activated, this,
            [this](int index) { _chooseCategory(_categoryBox->itemText(index)); });
    connect(_subcategoryBox, &QComboBox::activated, this,
            [this](int index) { _subcategory = _subcategoryBox->itemText(index); });
}

void ExpenseCategorySelector::_chooseCategory(const QString& category) {
    // Choosing the category already held keeps the current subcategory instead of resetting it.
    if (category == _category) return;
    _category = category;
    // A new category resets the subcategory to its first catalogue entry. This relies on every
    // category having at least one subcategory.
    _subcategory = AppConstants::getSubcategoriesFor(category).first();
    _showSubcategories();
}

void ExpenseCategorySelector::_showSubcategories() {
    const QStringList& entries = AppConstants::getSubcategoriesFor(_category);
    _subcategoryBox->clear();
    _subcategoryBox->addItems(entries);
    // As with the category, a subcategory not in the list shows the first entry but keeps its
    // stored value.
    _subcategoryBox->setCurrentIndex(std::max(0, static_cast<int>(entries.indexOf(_subcategory))));
}

}  // namespace kovalta
