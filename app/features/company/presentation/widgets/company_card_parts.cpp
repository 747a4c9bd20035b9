/*
 * Builds the shared pieces of the company section's cards: a framed card with its padded column, a
 * heading row, and a hidden message banner. The look is chosen through the "role" and "tone"
 * properties rather than set here. Each piece is parented to the widget passed in, and the banner
 * stays hidden until a caller shows it.
 */
#include "features/company/presentation/widgets/company_card_parts.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kovalta {

QFrame* newCompanyCard(const QString& objectName, int maxWidth, QWidget* parent, QVBoxLayout** column) {
    auto* card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setProperty("role", QStringLiteral("card"));
    // Limits the card's width. The column below is created on the card, so it becomes the card's
    // layout; it is returned through the out-parameter, which must not be null.
    card->setMaximumWidth(maxWidth);
    *column = new QVBoxLayout(card);
    (*column)->setContentsMargins(28, 24, 28, 24);
    (*column)->setSpacing(12);
    return card;
}

void addCardHeading(QVBoxLayout* column, QWidget* card, const QString& iconName, const QString& title,
                    const QString& subtitle) {
    auto* heading = new QHBoxLayout();
    heading->setSpacing(12);
    // The icon's colour comes from the theme in effect when the heading is built.
    heading->addWidget(MaterialIcons::label(iconName, AppTheme::current().scheme().primary, 32, card));
    auto* titles = new QVBoxLayout();
    auto* titleLabel = plainLabel(title, card);
    titleLabel->setProperty("role", QStringLiteral("title"));
    titles->addWidget(titleLabel);
    auto* line = plainLabel(subtitle, card);
    line->setProperty("role", QStringLiteral("muted"));
    line->setWordWrap(true);
    titles->addWidget(line);
    heading->addLayout(titles, 1);
    column->addLayout(heading);
}

QLabel* newMessageBanner(const QString& tone, const QString& objectName, QWidget* parent) {
    auto* label = plainLabel(parent);
    label->setObjectName(objectName);
    label->setProperty("role", QStringLiteral("messageBox"));
    label->setProperty("tone", tone);
    label->setWordWrap(true);
    label->hide();
    return label;
}

}  // namespace kovalta
