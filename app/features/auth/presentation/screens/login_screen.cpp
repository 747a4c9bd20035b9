#include "features/auth/presentation/screens/login_screen.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovalta {

LoginScreen::LoginScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("login_screen"));
    const auto theme = systemPrefersDark() ? AppTheme::darkTheme() : AppTheme::lightTheme();
    const auto& c = theme.scheme();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    auto* titleBar = new QWidget(this);
    auto* bar = new QHBoxLayout(titleBar);
    bar->setContentsMargins(8, 8, 8, 8);
    bar->addStretch();
    auto makeButton = [&](const QString& name, const QString& icon, const QString& tip) {
        auto* b = new QToolButton(titleBar);
        b->setObjectName(name);
        b->setIcon(MaterialIcons::icon(icon, c.onSurfaceVariant));
        b->setIconSize(QSize(24, 24));
        b->setToolTip(tip);
        b->setCursor(Qt::PointingHandCursor);
        bar->addWidget(b);
        return b;
    };
    makeButton(QStringLiteral("open_about_dialog_button"), QStringLiteral("info_outline"), QStringLiteral("Acerca de Kovalta"));
    makeButton(QStringLiteral("open_server_config_button"), QStringLiteral("dns"),
               QStringLiteral("Configuración del servidor API (Docker / Nube)"));
    root->addWidget(titleBar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* body = new QWidget(scroll);
    auto* center = new QHBoxLayout(body);
    auto* column = new QWidget(body);
    column->setMaximumWidth(440);
    auto* col = new QVBoxLayout(column);
    col->setSpacing(12);

    auto* badge = new QLabel(column);
    badge->setFixedSize(88, 88);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(MaterialIcons::pixmap(QStringLiteral("account_balance_wallet"), c.onPrimaryContainer, 44,
                                           devicePixelRatioF()));
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 44px;").arg(c.primaryContainer.name()));
    col->addWidget(badge, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Kovalta"), column);
    title->setStyleSheet(QStringLiteral("font-size: 28pt; font-weight: 700; color: %1;").arg(c.primary.name()));
    col->addWidget(title, 0, Qt::AlignHCenter);
    auto* subtitle = new QLabel(QStringLiteral("Gestor de Viáticos y Facturación"), column);
    subtitle->setProperty("role", QStringLiteral("muted"));
    col->addWidget(subtitle, 0, Qt::AlignHCenter);

    auto* card = new QFrame(column);
    card->setObjectName(QStringLiteral("login_card"));
    card->setProperty("role", QStringLiteral("card"));
    card->setMinimumHeight(260);
    col->addSpacing(12);
    col->addWidget(card);
    col->addStretch();

    auto* footer = new QLabel(QStringLiteral("Kovalta • Conexión Corporativa en la Nube (API REST + PostgreSQL)"), column);
    footer->setProperty("role", QStringLiteral("muted"));
    footer->setWordWrap(true);
    footer->setAlignment(Qt::AlignCenter);
    col->addWidget(footer);

    center->addStretch();
    center->addWidget(column, 1);
    center->addStretch();
    scroll->setWidget(body);
    root->addWidget(scroll, 1);
}

}  // namespace kovalta
