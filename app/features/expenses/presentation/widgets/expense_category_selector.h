#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class QWidget;

namespace kovalta {

// The category and subcategory drop-downs of an expense and the values they
// stand for. What is shown never overwrites the values: a stored category or
// subcategory outside the catalogue stays until the user chooses another.
class ExpenseCategorySelector : public QObject {
    Q_OBJECT
public:
    ExpenseCategorySelector(QString category, QString subcategory, QWidget* parent);

    QComboBox* categoryBox() const { return _categoryBox; }
    QComboBox* subcategoryBox() const { return _subcategoryBox; }
    const QString& category() const { return _category; }
    const QString& subcategory() const { return _subcategory; }

private:
    void _chooseCategory(const QString& category);
    void _showSubcategories();

    QString _category;
    QString _subcategory;
    QComboBox* _categoryBox;
    QComboBox* _subcategoryBox;
};

}  // namespace kovalta
