#pragma once

#include <QString>

class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace kovalta {

// The company section's cards: one look for the profile and the rules.
// A card at most `maxWidth` wide, with its column (margins and spacing set).
QFrame* newCompanyCard(const QString& objectName, int maxWidth, QWidget* parent, QVBoxLayout** column);
// The icon, title and muted line that open a card.
void addCardHeading(QVBoxLayout* column, QWidget* card, const QString& iconName, const QString& title,
                    const QString& subtitle);
// A tinted message box (tone "error" or "success"), hidden until it has text.
QLabel* newMessageBanner(const QString& tone, const QString& objectName, QWidget* parent);

}  // namespace kovalta
