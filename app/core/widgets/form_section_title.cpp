/*
 * Builds a section heading row: a 20 px icon in the primary colour, the title in a bold font and a
 * 1 px rule filling the remaining width. Colours come from the current theme when the row is made.
 */
#include "core/widgets/form_section_title.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace kovalta {

QWidget* formSectionTitle(const QString& title, const QString& iconName, QWidget* parent) {
    const auto& c = AppTheme::current().scheme();
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(8);
    row->addWidget(MaterialIcons::label(iconName, c.primary, 20, box));
    auto* label = plainLabel(title, box);
    label->setProperty("role", QStringLiteral("strong"));
    // Bold is set on the font itself, on top of the "strong" role.
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    row->addWidget(label);
    auto* rule = new QFrame(box);
    rule->setProperty("role", QStringLiteral("divider"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFixedHeight(1);
    // Stretch factor 1 lets the rule take all the width the icon and title leave.
    row->addWidget(rule, 1);
    return box;
}

}  // namespace kovalta
