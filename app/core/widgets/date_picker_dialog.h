#pragma once

#include "core/widgets/app_dialog.h"

#include <QDate>
#include <QCoroTask>

#include <optional>

class QCalendarWidget;

namespace kovalta {

// A calendar in a small dialog: picks one day between first and last.
class DatePickerDialog : public AppDialog {
    Q_OBJECT
public:
    DatePickerDialog(const QString& helpText, QDate initial, QDate first, QDate last, QWidget* parent,
                     const QString& acceptLabel = QStringLiteral("Aceptar"));
    // The day picked, or nothing when cancelled.
    static QCoro::Task<std::optional<QDate>> show(QWidget* context, QString helpText, QDate initial, QDate first,
                                                  QDate last, QString acceptLabel = QStringLiteral("Aceptar"));
    QCalendarWidget* calendar() const { return _calendar; }

private:
    QCalendarWidget* _calendar;
};

}  // namespace kovalta
