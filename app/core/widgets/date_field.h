#pragma once

#include <QDate>
#include <QPushButton>
#include <QCoroTask>

namespace kovalta {

// A form's date: shows the day as yyyy-MM-dd and opens the date picker
// (2000-01-01 to 2100-01-01, starting at the shown day) when clicked; a
// chosen day replaces it, cancelling changes nothing.
class DateField : public QPushButton {
    Q_OBJECT
public:
    DateField(QDate date, QString pickerTitle, QWidget* parent = nullptr);
    QDate date() const { return _date; }
    void setDate(QDate date);

private:
    QCoro::Task<> _pick();
    QDate _date;
    QString _pickerTitle;
};

}  // namespace kovalta
