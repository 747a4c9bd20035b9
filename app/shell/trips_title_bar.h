#pragma once

#include "core/widgets/app_section.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLayoutItem;
class QToolButton;

namespace kovalta {
class Badge;
}

namespace kovalta {

// The main screen's bar: menu button, the section's icon and title, the
// version badge, the data-source badge, the notice of changes not on the
// server and, at the right end, the profile chip.
class TripsTitleBar : public QWidget {
    Q_OBJECT
public:
    static inline const QString kMenuTooltip = QStringLiteral("Abrir menú de navegación");

    explicit TripsTitleBar(QWidget* parent = nullptr);

    void setSection(const AppSection& section);
    void setVersionBadgeVisible(bool visible);
    // Replaces the badge shown after the title; the bar takes it.
    void setDataSourceBadge(QWidget* badge);
    // The widget at the right end (the user's profile chip); the bar takes it.
    void setProfileChip(QWidget* chip);
    // The notice beside the badges (changes the server does not hold yet); the bar takes it.
    void setChangesNotice(QWidget* notice);

Q_SIGNALS:
    void menuRequested();

private:
    QHBoxLayout* _row;
    QToolButton* _menuButton;
    QLabel* _sectionIcon;
    QLabel* _title;
    Badge* _versionBadge;
    QWidget* _dataSourceBadge = nullptr;
    QWidget* _changesNotice = nullptr;
    QLayoutItem* _stretch;
    QWidget* _profileChip = nullptr;
};

}  // namespace kovalta
