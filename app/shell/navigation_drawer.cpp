/*
 * Implements the side drawer as a translucent scrim that covers its parent, with a panel at the
 * left edge. open() throws away the previous panel and rebuilds the header, the section entries,
 * and the about, update and sign-out entries, so the drawer reflects the user and sections passed
 * in on each opening. Each entry goes through _choose, which hides the drawer and emits closed
 * before the entry's own signal is emitted. The constructor filters the parent's events so the
 * scrim and panel follow the parent's size. A click on the scrim or Escape closes the drawer.
 */
#include "shell/navigation_drawer.h"

#include "core/theme/status_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/choice_button.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/badge.h"
#include "core/widgets/plain_label.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovalta {

namespace {

// The round avatar with the user's initial.
class InitialAvatar : public QWidget {
public:
    // The fixed square size makes drawEllipse on rect() paint a circle rather than an oval.
    InitialAvatar(QString initial, QWidget* parent) : QWidget(parent), _initial(std::move(initial)) {
        setFixedSize(56, 56);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const auto& c = AppTheme::current().scheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.onPrimary);
        // The colours are inverted against the header: the disc uses onPrimary and the letter uses
        // primary.
        p.drawEllipse(rect());
        QFont f = font();
        f.setPixelSize(24);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        p.setPen(c.primary);
        p.drawText(rect(), Qt::AlignCenter, _initial);
    }

private:
    QString _initial;
};

}  // namespace

NavigationDrawer::NavigationDrawer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigation_drawer_scrim"));
    // A placeholder panel, so _panel is not null before the first open(); eventFilter sets its
    // geometry on every parent resize.
    _panel = new QFrame(this);
    // The parent must not be null: its resize events are filtered so the scrim keeps covering it.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    hide();
}

void NavigationDrawer::open(const std::optional<DrawerUser>& user, const QList<const AppSection*>& sections,
                            const QString& current) {
    const auto& theme = AppTheme::current();
    const auto& c = theme.scheme();
    // Deleting the old panel also deletes its children and layout, which removes the previous
    // opening's entries and their connections.
    delete _panel;
    _panel = new QFrame(this);
    _panel->setObjectName(QStringLiteral("navigation_drawer"));
    _panel->setProperty("role", QStringLiteral("drawer"));
    _panel->setAccessibleName(QStringLiteral("Menú de navegación"));
    _column = new QVBoxLayout(_panel);
    _column->setContentsMargins(0, 0, 0, 12);
    _column->setSpacing(2);
    _buildHeader(user);
    _column->addSpacing(8);

    QPushButton* first = nullptr;
    for (const AppSection* section : sections) {
        // Sections marked accent get the theme's teal icon; the rest use onSurfaceVariant.
        const QColor iconColor = section->accent ? StatusColors::of(theme).teal : c.onSurfaceVariant;
        auto* entry = _addEntry(QStringLiteral("nav_") + section->id, section->icon, section->title, iconColor, true);
        // Only the entry whose id equals current is checked; if no id matches, no entry is
        // selected.
        const bool chosen = section->id == current;
        entry->setProperty("selected", chosen);
        entry->setChecked(chosen);
        connect(entry, &QPushButton::clicked, this,
                [this, id = section->id] { _choose([this, id] { Q_EMIT sectionChosen(id); }); });
        // The first section entry gets keyboard focus once the drawer is shown; with no sections,
        // nothing is focused.
        if (!first) first = entry;
    }
    _addDivider();
    auto* about = _addEntry(QStringLiteral("trips_about_dialog_button"), QStringLiteral("info_outline"),
                            QStringLiteral("Acerca de Kovalta"), c.onSurfaceVariant);
    connect(about, &QPushButton::clicked, this, [this] { _choose([this] { Q_EMIT aboutRequested(); }); });
    auto* updates = _addEntry(QStringLiteral("drawer_check_updates_button"), QStringLiteral("system_update"),
                              QStringLiteral("Buscar actualizaciones"), c.onSurfaceVariant);
    connect(updates, &QPushButton::clicked, this, [this] { _choose([this] { Q_EMIT checkUpdatesRequested(); }); });
    // The stretch pushes the last divider and the sign-out entry to the bottom of the panel.
    _column->addStretch(1);
    _addDivider();
    auto* logout =
        _addEntry(QStringLiteral("logout_button"), QStringLiteral("logout"), QStringLiteral("Cerrar sesión"), c.error);
    connect(logout, &QPushButton::clicked, this, [this] { _choose([this] { Q_EMIT logoutRequested(); }); });

    // Sized again before showing so the scrim covers the parent and the panel is kPanelWidth wide
    // at the parent's full height, for example 304 by 700 in a 700 px tall window.
    setGeometry(parentWidget()->rect());
    _panel->setGeometry(0, 0, kPanelWidth, height());
    show();
    // raise() puts the scrim above the parent's other children, so it receives the clicks outside
    // the panel.
    raise();
    _panel->show();
    if (first) first->setFocus();
}

void NavigationDrawer::_buildHeader(const std::optional<DrawerUser>& user) {
    const auto& theme = AppTheme::current();
    auto* header = new QFrame(_panel);
    header->setObjectName(QStringLiteral("navigation_drawer_header"));
    header->setProperty("role", QStringLiteral("drawerHeader"));
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(20, 24, 20, 18);
    layout->setSpacing(6);
    // A name of only whitespace counts as missing and becomes empty, which leads to the "K"
    // initial and the "Usuario" label.
    const QString nombre = user && !user->nombre.trimmed().isEmpty() ? user->nombre : QString();
    // The first letter is taken after trimming, so "  ana " gives "A".
    const QString initial = nombre.isEmpty() ? QStringLiteral("K") : nombre.trimmed().left(1).toUpper();
    layout->addWidget(new InitialAvatar(initial, header));
    layout->addSpacing(4);
    auto* name = plainLabel(nombre.isEmpty() ? QStringLiteral("Usuario") : nombre, header);
    name->setObjectName(QStringLiteral("drawer_user_name"));
    name->setProperty("role", QStringLiteral("drawerName"));
    name->setWordWrap(true);
    layout->addWidget(name);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    auto* email = plainLabel(user ? user->email : QString(), header);
    email->setObjectName(QStringLiteral("drawer_user_email"));
    email->setWordWrap(true);
    row->addWidget(email);
    // With no user, the role badge shows the colaborador role's display name.
    const UserRole rol = user ? user->rol : UserRole(UserRole::colaborador);
    QColor roleBackground = theme.scheme().onPrimary;
    // onPrimary at 22% opacity gives the role badge a faint tint over the header.
    roleBackground.setAlphaF(0.22f);
    auto* role = new Badge(rol.displayName(), {}, theme.scheme().onPrimary, roleBackground, header);
    role->setObjectName(QStringLiteral("drawer_user_role"));
    row->addWidget(role);
    row->addStretch(1);
    layout->addLayout(row);
    _column->addWidget(header);
}

QPushButton* NavigationDrawer::_addEntry(const QString& name, const QString& icon, const QString& text,
                                         const QColor& iconColor, bool isSection) {
    // Section entries are ChoiceButtons announced to accessibility as menu items; the other
    // entries are plain push buttons.
    auto* entry = isSection ? new ChoiceButton(text, _panel, QAccessible::MenuItem) : new QPushButton(text, _panel);
    entry->setObjectName(name);
    entry->setProperty("role", QStringLiteral("navEntry"));
    entry->setIcon(MaterialIcons::icon(icon, iconColor));
    entry->setIconSize(QSize(22, 22));
    entry->setCursor(Qt::PointingHandCursor);
    // Each entry sits in its own row layout to get 10 px side margins inside the panel.
    auto* wrap = new QHBoxLayout();
    wrap->setContentsMargins(10, 0, 10, 0);
    wrap->addWidget(entry);
    _column->addLayout(wrap);
    return entry;
}

void NavigationDrawer::_addDivider() {
    auto* line = new QFrame(_panel);
    line->setProperty("role", QStringLiteral("divider"));
    line->setFixedHeight(1);
    _column->addSpacing(6);
    _column->addWidget(line);
    _column->addSpacing(6);
}

void NavigationDrawer::_choose(std::function<void()> action) {
    // Closing first means listeners of the entry's signal find the drawer already hidden, and
    // closed has already been emitted.
    close();
    action();
}

void NavigationDrawer::close() {
    // Returns early when already hidden, so closed is not emitted a second time.
    if (!isVisible()) return;
    hide();
    Q_EMIT closed();
}

bool NavigationDrawer::eventFilter(QObject* watched, QEvent* event) {
    // Follows the parent's resizes, so the scrim keeps covering it and the panel keeps the full
    // height.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        _panel->setGeometry(0, 0, kPanelWidth, height());
    }
    // The event is passed on and never consumed, so the parent still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void NavigationDrawer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // An alpha of 82 out of 255, about 32%, darkens the screen behind the panel.
    p.fillRect(rect(), QColor(0, 0, 0, 82));
}

void NavigationDrawer::mousePressEvent(QMouseEvent* event) {
    // A click on the shade beside the panel closes the drawer.
    close();
    // Accepted so the click does not reach the widgets under the scrim.
    event->accept();
}

void NavigationDrawer::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Any key other than Escape goes to QWidget's default handling.
    QWidget::keyPressEvent(event);
}

}  // namespace kovalta
