/*
 * Builds the update announcement with its own layout instead of AppDialog's column. The download
 * button resolves the platform's address and hands it to the platform's URL launcher. A required
 * update closes every way out: reject() and closeEvent() refuse, Escape is not dismissible, the
 * title bar loses its close button and "Ahora no" is never built. show() creates the dialog over
 * `parent` and waits for it.
 */
#include "core/widgets/app_update_dialog.h"

#include "core/common/errors.h"
#include "core/platform/platform.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/snack_bar.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovalta {

QCoro::Task<> AppUpdateDialog::show(QWidget* parent, AppVersionInfo info, QString serverUrl) {
    co_await openAndWait(new AppUpdateDialog(std::move(info), std::move(serverUrl), parent));
}

AppUpdateDialog::AppUpdateDialog(AppVersionInfo info, QString serverUrl, QWidget* parent)
    : AppDialog(parent), _info(std::move(info)), _serverUrl(std::move(serverUrl)) {
    setObjectName(QStringLiteral("app_update_dialog"));
    const QString title = QStringLiteral("Nueva versión v%1").arg(_info.latestVersion);
    setWindowTitle(title);
    setMaximumWidth(kMaxWidth);
    // Escape reaches dismiss() only on a dismissible dialog. The window-flag change removes the
    // title bar's close button, while closeEvent still guards any other close request.
    setDismissible(!_info.isMandatory);
    if (_info.isMandatory) setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);
    const auto& c = AppTheme::current().scheme();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 24, 24, 24);
    root->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(MaterialIcons::label(QStringLiteral("system_update"), c.primary, 28, this));
    auto* titleLabel = plainLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("update_title"));
    titleLabel->setProperty("role", QStringLiteral("title"));
    titleRow->addWidget(titleLabel, 1);
    root->addLayout(titleRow);

    QString current = QStringLiteral("Versión actual: v%1").arg(AppVersionInfo::kCurrentVersion);
    // The release date is appended only when the version info carries one.
    if (_info.releaseDate) current += QStringLiteral(" • Fecha: %1").arg(*_info.releaseDate);
    auto* currentLabel = plainLabel(current, this);
    currentLabel->setObjectName(QStringLiteral("update_current_version"));
    currentLabel->setProperty("role", QStringLiteral("muted"));
    root->addWidget(currentLabel);

    if (_info.isMandatory) {
        auto* notice = new QFrame(this);
        notice->setObjectName(QStringLiteral("update_required_notice"));
        notice->setProperty("role", QStringLiteral("errorBanner"));
        auto* row = new QHBoxLayout(notice);
        row->addWidget(MaterialIcons::label(QStringLiteral("warning"), c.error, 20, notice));
        auto* text =
            plainLabel(QStringLiteral("Esta actualización es requerida para continuar utilizando Kovalta."), notice);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        root->addWidget(notice);
    }

    auto* changesHeading = plainLabel(QStringLiteral("Novedades y cambios:"), this);
    changesHeading->setProperty("role", QStringLiteral("fieldLabel"));
    root->addWidget(changesHeading);
    auto* changelog = new QPlainTextEdit(_info.changelog, this);
    changelog->setObjectName(QStringLiteral("update_changelog"));
    changelog->setReadOnly(true);
    changelog->setMaximumHeight(kChangelogMaxHeight);
    changelog->setAccessibleName(changesHeading->text());
    changesHeading->setBuddy(changelog);
    root->addWidget(changelog);

    auto* server = plainLabel(this);
    server->setObjectName(QStringLiteral("update_server"));
    server->setProperty("role", QStringLiteral("muted"));
    const QString serverText = QStringLiteral("Servidor: %1").arg(_serverUrl);
    // The address is elided to the dialog's width less its 24-pixel side margins (440 − 48 = 392
    // pixels). The full text stays available in the tooltip.
    server->setText(server->fontMetrics().elidedText(serverText, Qt::ElideRight, kMaxWidth - 48));
    server->setToolTip(plainToolTip(serverText));
    root->addWidget(server);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    if (!_info.isMandatory) {
        auto* dismiss = new QPushButton(QStringLiteral("Ahora no"), this);
        dismiss->setObjectName(QStringLiteral("dismiss_update_button"));
        dismiss->setProperty("variant", QStringLiteral("text"));
        connect(dismiss, &QPushButton::clicked, this, &QDialog::reject);
        actions->addWidget(dismiss);
    }
    auto* download = new QPushButton(QStringLiteral("Descargar actualización"), this);
    download->setObjectName(QStringLiteral("confirm_download_update_button"));
    download->setProperty("variant", QStringLiteral("filled"));
    download->setIcon(MaterialIcons::icon(QStringLiteral("download"), c.onPrimary, 18));
    // Download is the default and takes the first focus, so Enter starts the download whether or
    // not the update is required.
    download->setDefault(true);
    connect(download, &QPushButton::clicked, this, &AppUpdateDialog::_launchDownload);
    actions->addWidget(download);
    root->addLayout(actions);
    download->setFocus();
}

// Every rejection comes through here, including "Ahora no" and AppDialog's dismiss(), so a
// required update stays open.
void AppUpdateDialog::reject() {
    if (!_info.isMandatory) AppDialog::reject();
}

// Ignoring the event keeps a required dialog open when the window system asks it to close.
void AppUpdateDialog::closeEvent(QCloseEvent* event) {
    if (_info.isMandatory)
        event->ignore();
    else
        AppDialog::closeEvent(event);
}

void AppUpdateDialog::_launchDownload() {
    const auto address = _info.resolveDownloadUrl(_serverUrl);
    // With no address for this platform, a four-second snack bar explains and the dialog stays
    // open for the user.
    if (!address) {
        SnackBar::show(this, QStringLiteral("No se encontró un enlace de descarga disponible para esta plataforma."),
                       {.durationMs = 4000});
        return;
    }
    const auto& launcher = platform::Platform::current().urlLauncher;
    // A missing launcher and a failed launch are reported the same way, through the exception's
    // text. The dialog stays open so the user can try again.
    if (!launcher || !launcher->launch(QUrl(*address))) {
        const GenericException failure(QStringLiteral("No se pudo abrir el navegador para %1").arg(*address));
        SnackBar::show(this, QStringLiteral("Error al iniciar la descarga: %1").arg(failure.toString()));
        return;
    }
    // An optional dialog closes on success, so its message goes over the parent when there is one.
    // A required dialog stays open and shows the message over itself.
    QWidget* messageTarget = this;
    if (!_info.isMandatory) {
        if (parentWidget()) messageTarget = parentWidget();
        accept();
    }
    SnackBar::show(messageTarget, QStringLiteral("Descarga iniciada desde el servidor corporativo."));
}

}  // namespace kovalta
