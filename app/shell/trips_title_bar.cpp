/*
 * Builds the main screen's title bar as one horizontal row and lets the screen replace its
 * optional widgets later. The constructor lays out the menu button, section icon, title and
 * version badge, then adds a trailing stretch and keeps that stretch's layout item. Later inserts
 * are placed relative to that item: the data-source badge goes right after the version badge, and
 * the changes notice goes just before the stretch. The profile chip is appended after the stretch,
 * so it sits at the right end. Each setter schedules the widget it replaces for deletion and
 * reparents the new one to the bar.
 */
#include "shell/trips_title_bar.h"

#include "core/models/app_version_info.h"
#include "core/theme/status_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/badge.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace kovalta {

TripsTitleBar::TripsTitleBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trips_title_bar"));
    setProperty("role", QStringLiteral("titleBar"));
    setAttribute(Qt::WA_StyledBackground);
    const auto& c = AppTheme::current().scheme();
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(8, 8, 12, 8);
    _row->setSpacing(10);

    _menuButton = new QToolButton(this);
    _menuButton->setObjectName(QStringLiteral("navigation_menu_button"));
    _menuButton->setIcon(MaterialIcons::icon(QStringLiteral("menu"), c.onSurface));
    _menuButton->setIconSize(QSize(24, 24));
    _menuButton->setToolTip(kMenuTooltip);
    _menuButton->setAccessibleName(kMenuTooltip);
    _menuButton->setCursor(Qt::PointingHandCursor);
    connect(_menuButton, &QToolButton::clicked, this, &TripsTitleBar::menuRequested);
    _row->addWidget(_menuButton);

    _sectionIcon = plainLabel(this);
    _sectionIcon->setObjectName(QStringLiteral("section_icon"));
    _sectionIcon->setFixedSize(26, 26);
    _row->addWidget(_sectionIcon);
    _title = new EllipsisLabel(QString(), this);
    _title->setObjectName(QStringLiteral("section_title"));
    _title->setProperty("role", QStringLiteral("title"));
    // The title gives way first, so that the bar with its chip fits narrow windows.
    _title->setMinimumWidth(60);
    _row->addWidget(_title);

    _versionBadge = Badge::tinted(QStringLiteral("v") + AppVersionInfo::kCurrentVersion, {}, c.primary, this);
    _versionBadge->setObjectName(QStringLiteral("version_badge"));
    _row->addWidget(_versionBadge);

    _row->addStretch(1);
    // The stretch is the last item right after addStretch. Keeping its pointer lets
    // setChangesNotice look up its current index even after other widgets have been inserted ahead
    // of it.
    _stretch = _row->itemAt(_row->count() - 1);
}

void TripsTitleBar::setSection(const AppSection& section) {
    const auto& theme = AppTheme::current();
    // Accent sections use the theme's teal status color; every other section uses the scheme's
    // primary color.
    const QColor color = section.accent ? StatusColors::of(theme).teal : theme.scheme().primary;
    // Passing the device pixel ratio renders the 26-pixel icon at the screen's density, so it
    // stays sharp on high-density displays.
    _sectionIcon->setPixmap(MaterialIcons::pixmap(section.icon, color, 26, devicePixelRatioF()));
    _title->setText(QStringLiteral("Kovalta • ") + section.title);
}

void TripsTitleBar::setVersionBadgeVisible(bool visible) { _versionBadge->setVisible(visible); }

void TripsTitleBar::setDataSourceBadge(QWidget* badge) {
    // deleteLater defers the deletion to the event loop, so the old widget may still be in the row
    // until then.
    if (_dataSourceBadge) _dataSourceBadge->deleteLater();
    _dataSourceBadge = badge;
    badge->setParent(this);
    _row->insertWidget(_row->indexOf(_versionBadge) + 1, badge);
}

void TripsTitleBar::setChangesNotice(QWidget* notice) {
    if (_changesNotice) _changesNotice->deleteLater();
    _changesNotice = notice;
    notice->setParent(this);
    _row->insertWidget(_row->indexOf(_stretch), notice);
}

void TripsTitleBar::setProfileChip(QWidget* chip) {
    if (_profileChip) _profileChip->deleteLater();
    _profileChip = chip;
    chip->setParent(this);
    _row->addWidget(chip);
}

}  // namespace kovalta
