/*
 * Shows one count as a card: a 32 px icon, the number in a bold display-size font, and a muted
 * caption under it. The number starts as "0". setValue replaces it and also renames the card for
 * accessibility, and valueText reads back the text as shown.
 */
#include "features/superadmin/presentation/widgets/metric_card.h"

#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kovalta {

MetricCard::MetricCard(const QString& label, const QString& iconName, const QColor& color, QWidget* parent)
    : QFrame(parent), _label(label) {
    setProperty("role", QStringLiteral("card"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    row->addWidget(MaterialIcons::label(iconName, color, 32, this));
    auto* column = new QVBoxLayout();
    column->setSpacing(0);
    _value = plainLabel(QStringLiteral("0"), this);
    _value->setProperty("role", QStringLiteral("metricValue"));
    QFont big = _value->font();
    big.setBold(true);
    big = sizedFont(big, TextSize::display);
    _value->setFont(big);
    column->addWidget(_value);
    auto* caption = plainLabel(label, this);
    caption->setProperty("role", QStringLiteral("muted"));
    column->addWidget(caption);
    row->addLayout(column, 1);
}

void MetricCard::setValue(int value) {
    _value->setText(QString::number(value));
    // The label and the number make up the accessible name, for example label "Empresas" and 5
    // give "Empresas: 5".
    setAccessibleName(QStringLiteral("%1: %2").arg(_label).arg(value));
}

QString MetricCard::valueText() const { return _value->text(); }

}  // namespace kovalta
