/*
 * Builds a centred column for a section with nothing to show. Stretches above and below keep the
 * icon, title, message and optional button in the vertical middle. Colours are read from the
 * current theme's scheme when the view is built, and the rest of the look is left to the role and
 * variant properties it sets.
 */
#include "core/widgets/empty_state_view.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kovalta {

EmptyStateView::EmptyStateView(const QString& title, const QString& message, const QString& iconName,
                               const QString& actionLabel, std::function<void()> action, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("empty_state_view"));
    const auto& scheme = AppTheme::current().scheme();

    auto* column = new QVBoxLayout(this);
    // Each item sits 16 px from the next.
    column->setSpacing(16);
    column->addStretch();

    auto* icon = MaterialIcons::label(iconName, scheme.primary, 48, this);
    icon->setProperty("role", QStringLiteral("emptyStateIcon"));
    // The 96 px square around a 48 px glyph leaves 24 px on every side for the circle behind it.
    icon->setFixedSize(96, 96);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto* titleLabel = plainLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("empty_state_title"));
    titleLabel->setProperty("role", QStringLiteral("headline"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);

    auto* messageLabel = plainLabel(message, this);
    messageLabel->setObjectName(QStringLiteral("empty_state_message"));
    messageLabel->setProperty("role", QStringLiteral("muted"));
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setWordWrap(true);
    // A centred word-wrapped label shrinks to its narrowest wrap and is given
    // the height of its size hint, not of its wrap: fix its width at its
    // natural one up to the limit, and its height at what that width needs.
    const int width = std::min(kMessageMaxWidth, messageLabel->fontMetrics().horizontalAdvance(message) + 8);
    messageLabel->setFixedWidth(width);
    // Because the width is fixed, heightForWidth gives the height of the wrapped text, so the last
    // line is not clipped.
    messageLabel->setMinimumHeight(messageLabel->heightForWidth(width));
    column->addWidget(messageLabel, 0, Qt::AlignHCenter);

    // An empty actionLabel means no button at all, even when an action is given.
    if (!actionLabel.isEmpty()) {
        auto* button = new QPushButton(actionLabel, this);
        button->setObjectName(QStringLiteral("empty_state_action_button"));
        button->setProperty("variant", QStringLiteral("filled"));
        // The button always carries the "add" icon, whatever the action does.
        button->setIcon(MaterialIcons::icon(QStringLiteral("add"), scheme.onPrimary, 20));
        // Without an action the button is still shown, but clicking it does nothing.
        if (action) connect(button, &QPushButton::clicked, this, std::move(action));
        // This adds 8 px to the usual 16 px spacing above the button.
        column->addSpacing(8);
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch();
}

}  // namespace kovalta
