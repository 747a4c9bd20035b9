/*
 * Builds the signed-in screen: a page stack whose base frame holds the title bar above a body
 * area, with the navigation drawer laid over that frame. setSections registers the sections,
 * builds the views of those that keep theirs, and shows the home section. After that, drawer
 * choices and session changes feed _showSection, which swaps the body view, rebuilds the
 * data-source badge and replaces the floating buttons. A view is reused while its section and role
 * stay the same. Kept views are hidden rather than deleted, and every other view is discarded with
 * deleteLater.
 */
#include "shell/trips_screen.h"

#include "core/services/app_update_service.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/snack_bar.h"
#include "session/session_service.h"
#include "shell/data_source_badge.h"
#include "shell/navigation_drawer.h"
#include "shell/trips_title_bar.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace kovalta {

TripsScreen::TripsScreen(SessionService* sessionService, QWidget* parent)
    : QWidget(parent), _sessionService(sessionService), _updateService(std::make_unique<AppUpdateService>()) {
    setObjectName(QStringLiteral("trips_screen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    _frame = new QWidget;
    // The frame is the stack's base page; pages opened through sectionContext cover it.
    _pages = new PageStack(_frame, this);
    root->addWidget(_pages);
    auto* frameLayout = new QVBoxLayout(_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    _titleBar = new TripsTitleBar(_frame);
    connect(_titleBar, &TripsTitleBar::menuRequested, this, &TripsScreen::_openDrawer);
    frameLayout->addWidget(_titleBar);
    _bodyArea = new QWidget(_frame);
    _bodyArea->setObjectName(QStringLiteral("trips_screen_body"));
    // The body area's resizes are filtered so the floating buttons stay in its bottom-right
    // corner.
    _bodyArea->installEventFilter(this);
    _bodyLayout = new QVBoxLayout(_bodyArea);
    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(_bodyArea, 1);

    // The drawer is a child of the frame, so it covers the title bar and body but not the pushed
    // pages.
    _drawer = new NavigationDrawer(_frame);
    connect(_drawer, &NavigationDrawer::sectionChosen, this, &TripsScreen::_setSection);
    connect(_drawer, &NavigationDrawer::aboutRequested, this, &TripsScreen::_showAboutDialog);
    connect(_drawer, &NavigationDrawer::checkUpdatesRequested, this, [this] { _checkUpdatesManually(); });
    connect(_drawer, &NavigationDrawer::logoutRequested, this, [this] {
        // Sign-out does nothing until setSignOut has supplied a callback.
        if (_signOut) _signOut();
    });
    // Focus returns to the title bar whenever the drawer closes, whether through an entry, Escape
    // or a click on the scrim.
    connect(_drawer, &NavigationDrawer::closed, _titleBar, [this] { _titleBar->setFocus(); });

    connect(_sessionService, &SessionService::changed, this, &TripsScreen::_onSessionChanged);
}

TripsScreen::~TripsScreen() = default;

SectionContext TripsScreen::sectionContext() {
    return SectionContext{.host = this, .openPage = [this](StackPage* page) { return _pages->push(page); }};
}

void TripsScreen::setSections(SectionRegistry sections) {
    _sections = std::move(sections);
    for (const AppSection& section : _sections.all()) {
        if (!section.keepsView) continue;
        QWidget* view = section.makeView();
        // Kept views are built once here, parented to the body area and hidden until their section
        // is shown.
        view->setParent(_bodyArea);
        view->hide();
        _keptViews.insert(section.id, view);
    }
    // With an empty registry, home() is empty, and _showSection finds no section and returns.
    _currentSection = _sections.home();
    _showSection();
}

void TripsScreen::setProfileChip(QWidget* chip) { _titleBar->setProfileChip(chip); }

void TripsScreen::setChangesNotice(QWidget* notice) { _titleBar->setChangesNotice(notice); }

void TripsScreen::_setSection(const QString& id) {
    _currentSection = id;
    _bodyBuiltFor.reset();  // a section chosen again opens afresh
    _showSection();
}

void TripsScreen::_onSessionChanged() {
    // Signing out: the shell replaces this screen.
    if (!_sessionService->hasCurrentUser()) return;
    // A section the new user or role may not open falls back to the home section.
    if (!_sections.isVisible(_currentSection)) _currentSection = _sections.home();
    for (const AppSection& section : _sections.all())
        if (section.keepsView && section.refresh) section.refresh();
    _showSection();
}

void TripsScreen::_showSection() {
    const AppSection* section = _sections.find(_currentSection);
    if (!section) return;
    _titleBar->setSection(*section);
    // A new badge on every call, built from the session's current client and offline flag.
    _titleBar->setDataSourceBadge(_buildDataSourceBadge());
    _titleBar->setVersionBadgeVisible(width() >= kVersionBadgeMinWidth);

    // A session change that leaves the section and the role as they were (an
    // edited profile) keeps the view, and whatever is typed in it.
    const int role = _sessionService->hasCurrentUser() ? int(_sessionService->currentUser().rol()) : -1;
    const std::pair builtFor{_currentSection, role};
    // The current body is reused only when it still exists and was built for the same section id
    // and role pair; a role change or a new choice from the drawer builds or fetches another view.
    QWidget* next = _body && _bodyBuiltFor == builtFor ? _body.data() : _viewFor(*section);
    _bodyBuiltFor = builtFor;
    if (next != _body) {
        // A kept view is only detached and hidden so its state survives; any other outgoing view
        // is discarded.
        if (_body && _keptViews.values().contains(_body)) {
            _bodyLayout->removeWidget(_body);
            _body->hide();
        } else if (_body) {
            _discard(_body);
        }
        _body = next;
        _bodyLayout->addWidget(next);
        next->show();
    }
    // The floating buttons are rebuilt on every call, even when the body view is reused.
    if (_floating) _discard(_floating);
    _floating = section->makeFloatingButtons ? section->makeFloatingButtons() : nullptr;
    if (_floating) {
        _floating->setParent(_bodyArea);
        _floating->show();
        _positionFloatingButtons();
    }
}

QWidget* TripsScreen::_viewFor(const AppSection& section) {
    // An id with no kept view, or a kept view already destroyed (its QPointer is then null), falls
    // through to a fresh makeView.
    if (QWidget* kept = _keptViews.value(section.id)) return kept;
    return section.makeView();
}

void TripsScreen::_discard(QWidget* widget) {
    // Out of the screen at once; deleted once the event that led here is over.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

QWidget* TripsScreen::_buildDataSourceBadge() {
    return new DataSourceBadge(_sessionService->apiClient(), _sessionService->isOfflineSession());
}

void TripsScreen::_openDrawer() {
    std::optional<DrawerUser> user;
    if (_sessionService->hasCurrentUser()) {
        const auto& u = _sessionService->currentUser();
        user = DrawerUser{u.nombre(), u.email(), u.rol()};
    }
    _drawer->open(user, _sections.visible(), _currentSection);
}

void TripsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _titleBar->setVersionBadgeVisible(width() >= kVersionBadgeMinWidth);
}

bool TripsScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _bodyArea && event->type() == QEvent::Resize) _positionFloatingButtons();
    return QWidget::eventFilter(watched, event);
}

void TripsScreen::_positionFloatingButtons() {
    if (!_floating) return;
    _floating->adjustSize();
    const QSize size = _floating->sizeHint();
    // Placed 24 px in from the body area's right and bottom edges; a 100×56 group in an 800×600
    // body lands at (676, 520).
    _floating->setGeometry(_bodyArea->width() - size.width() - 24, _bodyArea->height() - size.height() - 24,
                           size.width(), size.height());
    // Raised so the buttons stay above the body view, which shares the same parent.
    _floating->raise();
}

void TripsScreen::_showMessage(const QString& text) { SnackBar::show(this, text); }

}  // namespace kovalta
