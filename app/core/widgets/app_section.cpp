/*
 * Builds the small round refresh button that sections float over their views. It also wires a
 * section's refresh and floating-button factory to one shared SectionHandle, so both reload
 * through it.
 */
#include "core/widgets/app_section.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/section_handle.h"

#include <QToolButton>

namespace kovalta {

QToolButton* floatingRefreshButton(const QString& name, const QString& tooltip, std::function<void()> action) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setProperty("role", QStringLiteral("fabSmall"));
    button->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), AppTheme::current().scheme().onSecondaryContainer));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    // The button is the connection's context, so the action is dropped along with the button.
    QObject::connect(button, &QToolButton::clicked, button, std::move(action));
    return button;
}

void refreshThrough(AppSection& section, std::shared_ptr<SectionHandle> handle, const QString& buttonName,
                    const QString& tooltip) {
    section.refresh = [handle] { handle->refresh(); };
    // Each lambda holds the handle by shared pointer. The factory checks attachment every time it
    // is called: with no view attached it answers null and no button floats.
    section.makeFloatingButtons = [handle, buttonName, tooltip]() -> QWidget* {
        if (!handle->isAttached()) return nullptr;
        return floatingRefreshButton(buttonName, tooltip, [handle] { handle->refresh(); });
    };
}

}  // namespace kovalta
