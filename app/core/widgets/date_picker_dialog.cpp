/*
 * Puts a QCalendarWidget into an AppDialog's content column, with Cancelar and an accept button
 * below it. show() awaits the dialog and reads the selected day. The dialog accepts either through
 * the button or when a day in the grid is activated, and both go through accept().
 */
#include "core/widgets/date_picker_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovalta {

DatePickerDialog::DatePickerDialog(const QString& helpText, QDate initial, QDate first, QDate last, QWidget* parent,
                                   const QString& acceptLabel)
    : AppDialog(helpText, QStringLiteral("calendar_today"), AppTheme::current().scheme().primary, 420, parent) {
    setObjectName(QStringLiteral("date_picker_dialog"));
    setDismissible(true);
    _calendar = new QCalendarWidget;
    _calendar->setObjectName(QStringLiteral("date_picker_calendar"));
    _calendar->setLocale(QLocale(QLocale::Spanish, QLocale::Mexico));
    _calendar->setFirstDayOfWeek(Qt::Monday);
    _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    _calendar->setGridVisible(false);
    _calendar->setDateRange(first, last);
    // An initial date outside the range is clamped. For example, 1999-06-01 with a range starting
    // at 2000-01-01 opens at 2000-01-01.
    _calendar->setSelectedDate(qBound(first, initial, last));
    _calendar->setAccessibleName(helpText);
    // The calendar's own parts, named for screen readers.
    const std::pair<const char*, QString> parts[] = {
        {"qt_calendar_prevmonth", QStringLiteral("Mes anterior")},
        {"qt_calendar_nextmonth", QStringLiteral("Mes siguiente")},
        {"qt_calendar_calendarview", helpText},
    };
    // Each part is found by object name and renamed; a part that isn't found is skipped. Only
    // parts that are buttons also get a tooltip.
    for (const auto& [name, text] : parts) {
        if (auto* part = _calendar->findChild<QWidget*>(QLatin1String(name))) {
            part->setAccessibleName(text);
            if (qobject_cast<QAbstractButton*>(part)) part->setToolTip(text);
        }
    }
    content()->addWidget(_calendar);
    auto* cancel =
        addButton(QStringLiteral("Cancelar"), QStringLiteral("text"), QStringLiteral("date_picker_cancel_button"));
    auto* accept = addButton(acceptLabel, QStringLiteral("filled"), QStringLiteral("date_picker_accept_button"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);
    connect(_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    _calendar->setFocus();
}

QCoro::Task<std::optional<QDate>> DatePickerDialog::show(QWidget* context, QString helpText, QDate initial, QDate first,
                                                         QDate last, QString acceptLabel) {
    auto* dialog = new DatePickerDialog(helpText, initial, first, last, context, acceptLabel);
    QDate picked;
    // The day is read when accepted fires, while the dialog still exists. `picked` lives in the
    // coroutine frame, which stays alive while the coroutine waits on openAndWait.
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [dialog, &picked] { picked = dialog->calendar()->selectedDate(); });
    const int result = co_await openAndWait(dialog);
    // Cancelar, Escape and a closed window all give nullopt.
    if (result != QDialog::Accepted) co_return std::nullopt;
    co_return picked;
}

}  // namespace kovalta
