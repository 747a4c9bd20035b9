/*
 * A date button that keeps the date and its formatted text together through setDate. On click it
 * awaits the date picker over its window.
 */
#include "core/widgets/date_field.h"

#include "core/common/dates.h"
#include "core/theme/app_theme.h"
#include "core/widgets/date_picker_dialog.h"
#include "core/widgets/material_icons.h"

#include <QPointer>

namespace kovalta {

DateField::DateField(QDate date, QString pickerTitle, QWidget* parent)
    : QPushButton(parent), _pickerTitle(std::move(pickerTitle)) {
    setProperty("role", QStringLiteral("dateButton"));
    setCursor(Qt::PointingHandCursor);
    setIcon(MaterialIcons::icon(QStringLiteral("calendar_today"), AppTheme::current().scheme().primary, 18));
    setDate(date);
    connect(this, &QPushButton::clicked, this, [this] { _pick(); });
}

void DateField::setDate(QDate date) {
    _date = date;
    setText(formatDate(date));
}

QCoro::Task<> DateField::_pick() {
    // The field may be destroyed while the picker is open; the guard keeps setDate off a deleted
    // object.
    QPointer self(this);
    const auto chosen =
        co_await DatePickerDialog::show(window(), _pickerTitle, _date, QDate(2000, 1, 1), QDate(2100, 1, 1));
    // A cancelled picker gives nullopt, leaving the shown date unchanged.
    if (!self || !chosen) co_return;
    setDate(*chosen);
}

}  // namespace kovalta
