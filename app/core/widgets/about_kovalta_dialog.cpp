/*
 * Shows a modal about dialog. The static show first waits for the stored server address, then
 * opens the dialog with it. The constructor builds a header, a scrolling body from _buildContent
 * and an action row. The body's link tiles join that address with server paths and open them
 * through the platform's URL launcher. The update button runs _checkForUpdates, which either
 * reports the current version in a snack bar or closes this dialog and hands the found release to
 * the update dialog. Sizes depend on the parent window's width, measured once at construction.
 */
#include "core/widgets/about_kovalta_dialog.h"

#include "core/common/debug_log.h"
#include "core/common/url_path.h"
#include "core/models/app_version_info.h"
#include "core/platform/platform.h"
#include "core/services/app_update_service.h"
#include "core/services/server_config_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_update_dialog.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/snack_bar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kovalta {

namespace {

// The label gets its look only from the role property matched by the style sheet; the version chip
// and the technology chips both come from here.
QLabel* chip(const QString& text, const QString& role, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    label->setProperty("role", role);
    return label;
}

// One row that opens an address outside the program.
QPushButton* linkTile(const QString& icon, const QString& title, const QString& subtitle, const QString& address,
                      QWidget* parent) {
    // The icon colours come from the scheme of the theme current at the time the tile is built.
    const auto& c = AppTheme::current().scheme();
    auto* tile = new QPushButton(parent);
    tile->setProperty("role", QStringLiteral("linkTile"));
    tile->setAccessibleName(title);
    tile->setAccessibleDescription(subtitle);
    // The tooltip shows the full address, which neither of the tile's texts contains.
    tile->setToolTip(address);
    tile->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(MaterialIcons::label(icon, c.primary, 22, tile));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* titleLabel = plainLabel(title, tile);
    titleLabel->setProperty("role", QStringLiteral("fieldLabel"));
    texts->addWidget(titleLabel);
    auto* subtitleLabel = plainLabel(subtitle, tile);
    subtitleLabel->setProperty("role", QStringLiteral("muted"));
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    row->addWidget(MaterialIcons::label(QStringLiteral("open_in_new"), c.onSurfaceVariant, 18, tile));
    // address is captured by value, so the lambda does not depend on the caller's string. The tile
    // is the context object, so the connection ends with it.
    QObject::connect(tile, &QPushButton::clicked, tile, [address] {
        const QUrl url(address);
        const auto& launcher = platform::Platform::current().urlLauncher;
        // The checks short-circuit: a missing launcher, an address it refuses or a failed launch
        // all fall through to the log line, and nothing else is shown to the user.
        if (launcher && launcher->canLaunch(url) && launcher->launch(url)) return;
        debugLog(QStringLiteral("Error al abrir URL externa (%1): el sistema no pudo abrirla").arg(address));
    });
    return tile;
}

}  // namespace

const QStringList& AboutKovaltaDialog::technologies() {
    // A function-local static is built once, on the first call, and shared by every caller. Its
    // order is the order of the chips in the grid.
    static const QStringList names = {QStringLiteral("Qt 6 Widgets (C++20)"), QStringLiteral("cpp-httplib REST API"),
                                      QStringLiteral("PostgreSQL 15"), QStringLiteral("SQLite Local-First"),
                                      QStringLiteral("CFDI 4.0 SAT XML")};
    return names;
}

QCoro::Task<> AboutKovaltaDialog::show(QWidget* parent) {
    ServerConfigService config;
    // The address is awaited before the dialog exists, so the dialog is built with it already
    // known.
    const QString serverUrl = co_await config.getServerUrl();
    co_await openAndWait(new AboutKovaltaDialog(serverUrl, parent));
}

AboutKovaltaDialog::AboutKovaltaDialog(QString serverUrl, QWidget* parent)
    : AppDialog(parent), _serverUrl(withoutTrailingSlashes(serverUrl)) {
    setObjectName(QStringLiteral("about_kovalta_dialog"));
    setWindowTitle(QStringLiteral("Acerca de Kovalta"));
    setDismissible(true);
    const auto& c = AppTheme::current().scheme();
    // Without a parent there is no window to measure, so the dialog counts as wide.
    const QWidget* window = parent ? parent->window() : nullptr;
    // Example: a 420-pixel window is narrow, being below kNarrowWindow (500), and gets 16-pixel
    // margins and the compact title; a 500-pixel window gets 24.
    const bool narrow = window && window->width() < kNarrowWindow;
    const int margin = narrow ? 16 : 24;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(margin, margin, margin, margin);
    root->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    auto* badge = MaterialIcons::label(QStringLiteral("work"), c.onPrimaryContainer, 24, this);
    badge->setProperty("role", QStringLiteral("iconBadge"));
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    titleRow->addWidget(badge);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    auto* product = plainLabel(QStringLiteral("Kovalta"), this);
    product->setProperty("role", narrow ? QStringLiteral("titleCompact") : QStringLiteral("title"));
    nameRow->addWidget(product);
    auto* version = chip(QStringLiteral("v%1").arg(AppVersionInfo::kCurrentVersion), QStringLiteral("chip"), this);
    version->setObjectName(QStringLiteral("about_version_chip"));
    nameRow->addWidget(version);
    nameRow->addStretch();
    names->addLayout(nameRow);
    auto* tagline = plainLabel(QStringLiteral("Gestor de Viáticos y Facturación"), this);
    tagline->setProperty("role", QStringLiteral("muted"));
    names->addWidget(tagline);
    titleRow->addLayout(names, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("about_close_button"));
    close->setToolTip(QStringLiteral("Cerrar"));
    close->setAccessibleName(close->toolTip());
    close->setIcon(MaterialIcons::icon(QStringLiteral("close"), c.onSurfaceVariant));
    // The close button rejects while "Entendido" accepts, so a caller can tell the two apart by
    // the dialog's result.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    titleRow->addWidget(close, 0, Qt::AlignTop);
    root->addLayout(titleRow);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("about_content"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(_buildContent(margin));
    // The content sits on the dialog's own background.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->widget()->setAutoFillBackground(false);
    int width = kMinContentWidth;
    // Example: a 400-pixel window gives 400 * 85 / 100 = 340. A 220-pixel window gives 187, which
    // the clamp raises to 200. A window of 500 or wider uses 480, and with no window the width
    // stays at kMinContentWidth, 400.
    if (window) width = window->width() < kNarrowWindow ? window->width() * 85 / 100 : kMaxContentWidth;
    scroll->setMinimumWidth(std::clamp(width, 200, kMaxContentWidth));
    scroll->setMaximumWidth(kMaxContentWidth);
    root->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    auto* check = new QPushButton(QStringLiteral("Buscar actualizaciones"), this);
    check->setObjectName(QStringLiteral("check_updates_about_dialog_button"));
    check->setProperty("variant", QStringLiteral("outlined"));
    check->setIcon(MaterialIcons::icon(QStringLiteral("system_update"), c.primary, 18));
    connect(check, &QPushButton::clicked, this, [this] { _checkForUpdates(); });
    actions->addWidget(check);
    actions->addStretch();
    auto* done = new QPushButton(QStringLiteral("Entendido"), this);
    done->setObjectName(QStringLiteral("close_about_dialog_button"));
    done->setProperty("variant", QStringLiteral("filled"));
    // As the default button it is pressed by Enter. Focus is put on it at the end of construction.
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(done);
    root->addLayout(actions);
    done->setFocus();
}

QWidget* AboutKovaltaDialog::_buildContent(int margin) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // Only the right side has a margin, half of the dialog's: 12 pixels at margin 24 and 8 at
    // margin 16.
    column->setContentsMargins(0, 0, margin / 2, 0);
    column->setSpacing(12);

    auto* card = new QFrame(content);
    card->setObjectName(QStringLiteral("about_product_card"));
    card->setProperty("role", QStringLiteral("card"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 16, 16, 16);
    auto* avatar = plainLabel(QStringLiteral("KV"), card);
    avatar->setProperty("role", QStringLiteral("avatar"));
    avatar->setFixedSize(48, 48);
    avatar->setAlignment(Qt::AlignCenter);
    cardRow->addWidget(avatar, 0, Qt::AlignTop);
    auto* facts = new QVBoxLayout;
    facts->setSpacing(2);
    auto* name = plainLabel(QStringLiteral("Kovalta %1").arg(AppVersionInfo::kCurrentVersion), card);
    name->setProperty("role", QStringLiteral("fieldLabel"));
    facts->addWidget(name);
    auto* roleLine = plainLabel(QStringLiteral("Viáticos, gastos y facturas CFDI de tu empresa"), card);
    roleLine->setWordWrap(true);
    facts->addWidget(roleLine);
    // Shows the address after trailing-slash removal; mouse selection lets the user copy it.
    auto* server = plainLabel(QStringLiteral("Servidor de la empresa: %1").arg(_serverUrl), card);
    server->setObjectName(QStringLiteral("about_server_address"));
    server->setProperty("role", QStringLiteral("muted"));
    server->setWordWrap(true);
    server->setTextInteractionFlags(Qt::TextSelectableByMouse);
    facts->addWidget(server);
    auto* motto = plainLabel(QStringLiteral("Trabaja también sin conexión: lo pendiente se envía después."), card);
    motto->setProperty("role", QStringLiteral("muted"));
    motto->setWordWrap(true);
    facts->addWidget(motto);
    auto* licence = new QLabel(QStringLiteral("Software libre con licencia MIT."), card);
    licence->setObjectName(QStringLiteral("about_licence"));
    licence->setProperty("role", QStringLiteral("muted"));
    facts->addWidget(licence);
    cardRow->addLayout(facts, 1);
    column->addWidget(card);

    auto* techHeading = plainLabel(QStringLiteral("Arquitectura & Tecnologías"), content);
    techHeading->setProperty("role", QStringLiteral("fieldLabel"));
    column->addWidget(techHeading);
    auto* chips = new QGridLayout;
    chips->setHorizontalSpacing(6);
    chips->setVerticalSpacing(6);
    const QStringList& techs = technologies();
    // Chips go three per row, index i at row i / 3 and column i % 3. So the fifth entry, index 4,
    // sits at row 1, column 1.
    for (int i = 0; i < techs.size(); ++i)
        chips->addWidget(chip(techs[i], QStringLiteral("techChip"), content), i / 3, i % 3);
    column->addLayout(chips);

    auto* linksHeading = plainLabel(QStringLiteral("Enlaces & Portafolio Oficial"), content);
    linksHeading->setProperty("role", QStringLiteral("fieldLabel"));
    column->addWidget(linksHeading);
    // Each address is _serverUrl plus a fixed path, so all three tiles point at the server that
    // show() loaded.
    column->addWidget(linkTile(QStringLiteral("monitor_heart"), QStringLiteral("Estado del servidor"),
                               QStringLiteral("Comprueba que el servidor de la empresa responde"),
                               _serverUrl + QStringLiteral("/api/v1/health"), content));
    column->addWidget(linkTile(QStringLiteral("new_releases"), QStringLiteral("Versión publicada"),
                               QStringLiteral("La versión del cliente que publica tu empresa"),
                               _serverUrl + QStringLiteral("/api/v1/app-version"), content));
    column->addWidget(linkTile(QStringLiteral("admin_panel_settings"), QStringLiteral("Consola web de empresas"),
                               QStringLiteral("Para el administrador del sistema, en el navegador"),
                               _serverUrl + QStringLiteral("/superadmin"), content));

    auto* credit = plainLabel(QStringLiteral("Kovalta • Hecho para las empresas de México"), content);
    credit->setProperty("role", QStringLiteral("muted"));
    credit->setAlignment(Qt::AlignCenter);
    column->addSpacing(4);
    column->addWidget(credit);
    column->addStretch();
    return content;
}

QCoro::Task<> AboutKovaltaDialog::_checkForUpdates() {
    // The await below gives the dialog time to be closed and destroyed. self turns null in that
    // case, and the check after the await stops before this is touched.
    QPointer self(this);
    SnackBar::show(this, QStringLiteral("Consultando servidor en busca de actualizaciones..."), {.durationMs = 2000});
    AppUpdateService service;
    const UpdateCheckResult result = co_await service.checkForUpdates();
    if (!self) co_return;
    // Both a false flag and an empty info count as no update, so *result.info below is only read
    // when it holds a value.
    if (!result.hasUpdate || !result.info) {
        SnackBar::show(this,
                       QStringLiteral("Tienes la versión más reciente (v%1).").arg(AppVersionInfo::kCurrentVersion));
        co_return;
    }
    // The parent is read before accept() closes this dialog, so the update dialog opens over the
    // same window rather than over the closing one.
    QWidget* parent = parentWidget();
    accept();
    // result.serverUrl is passed on as the check returned it, not the address this dialog was
    // built with.
    co_await AppUpdateDialog::show(parent, *result.info, result.serverUrl);
}

}  // namespace kovalta
