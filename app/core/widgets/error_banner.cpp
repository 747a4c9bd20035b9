/*
 * Shows load failures in place. ErrorBanner is one row: an error icon, the selectable message
 * taking the spare width, an optional retry button and a close button, each wired straight to its
 * callback. LoadErrorPage stores the two callbacks and keeps at most one banner at its top,
 * building a new one on every setMessage. The stretch below the banner holds it at the top.
 */
#include "core/widgets/error_banner.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovalta {

ErrorBanner::ErrorBanner(const QString& message, std::function<void()> onClose, std::function<void()> onRetry,
                         QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("error_banner"));
    setProperty("role", QStringLiteral("errorBanner"));
    // The message is the banner's accessible name, so screen readers announce the banner by what
    // it says.
    setAccessibleName(message);
    const QColor foreground = AppTheme::current().scheme().onErrorContainer;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(12);
    // The icon uses the error colour, while the buttons use the onErrorContainer foreground.
    row->addWidget(MaterialIcons::label(QStringLiteral("error_outline"), AppTheme::current().scheme().error, 24, this));

    auto* text = plainLabel(message, this);
    text->setObjectName(QStringLiteral("error_banner_message"));
    text->setWordWrap(true);
    // The message can be selected with the mouse, so it can be copied.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stretch factor 1 gives the message all the spare width, where it wraps.
    row->addWidget(text, 1);

    // The retry button exists only when a retry callback is given.
    if (onRetry) {
        auto* retry = new QPushButton(QStringLiteral("Reintentar"), this);
        retry->setObjectName(QStringLiteral("error_banner_retry_button"));
        retry->setProperty("variant", QStringLiteral("text"));
        retry->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), foreground, 18));
        connect(retry, &QPushButton::clicked, this, std::move(onRetry));
        row->addWidget(retry);
    }

    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("error_banner_close_button"));
    close->setToolTip(QStringLiteral("Cerrar mensaje"));
    close->setAccessibleName(close->toolTip());
    close->setIcon(MaterialIcons::icon(QStringLiteral("close"), foreground, 20));
    connect(close, &QToolButton::clicked, this, std::move(onClose));
    row->addWidget(close);
}

LoadErrorPage::LoadErrorPage(std::function<void()> onClose, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent), _onClose(std::move(onClose)), _onRetry(std::move(onRetry)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    // The stretch is the layout's only item until setMessage inserts a banner in front of it,
    // which pushes the banner to the top.
    column->addStretch(1);
}

void LoadErrorPage::setMessage(const QString& message) {
    // The old banner may be the one whose "Reintentar" is still being pressed.
    if (_banner) {
        // Hiding and unparenting take the old banner out of view and out of the layout at once.
        // Deleting it later waits for control to return to the event loop, so a click handler
        // still running on its button is not destroyed under it.
        _banner->hide();
        _banner->setParent(nullptr);
        _banner->deleteLater();
    }
    // Each new banner gets its own copies of the stored callbacks.
    _banner = new ErrorBanner(message, _onClose, _onRetry, this);
    // The cast relies on the QVBoxLayout made in the constructor; index 0 places the banner above
    // the stretch.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, _banner);
}

}  // namespace kovalta
