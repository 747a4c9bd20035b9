#pragma once

#include "core/widgets/app_section.h"
#include "shell/section_registry.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QVBoxLayout;

namespace kovalta {

class AppUpdateService;
class NavigationDrawer;
class PageStack;
class SessionService;
class TripsTitleBar;

// The screen a signed-in user works in: title bar, navigation drawer, the body
// of the current section and its floating buttons. What the sections show is
// their features' to say; the window only composes them.
class TripsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kVersionBadgeMinWidth = 901;

    explicit TripsScreen(SessionService* sessionService, QWidget* parent = nullptr);
    ~TripsScreen() override;

    // What the window lends its sections.
    SectionContext sectionContext();
    // Shows the first section; the sections come in drawer order.
    void setSections(SectionRegistry sections);
    // The title bar's parts that belong to features; the bar takes them.
    void setProfileChip(QWidget* chip);
    void setChangesNotice(QWidget* notice);
    // What the drawer's "Cerrar sesión" starts.
    void setSignOut(std::function<void()> signOut) { _signOut = std::move(signOut); }

    const QString& currentSection() const { return _currentSection; }

    QCoro::Task<> _checkUpdatesSilently();
    QCoro::Task<> _checkUpdatesManually();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _showSection();
    void _setSection(const QString& id);
    void _onSessionChanged();
    void _openDrawer();
    void _showAboutDialog();
    // The section's view: the kept one, or a new one.
    QWidget* _viewFor(const AppSection& section);
    QWidget* _buildDataSourceBadge();
    void _positionFloatingButtons();
    void _discard(QWidget* widget);
    void _showMessage(const QString& text);

    SessionService* _sessionService;
    SectionRegistry _sections;
    // The views of the sections that keep theirs, by section.
    QHash<QString, QPointer<QWidget>> _keptViews;
    std::function<void()> _signOut;

    std::unique_ptr<AppUpdateService> _updateService;
    bool _silentCheckScheduled = false;

    QString _currentSection;
    // What the shown view was built for: the section and the user's role.
    std::optional<std::pair<QString, int>> _bodyBuiltFor;

    PageStack* _pages;
    QWidget* _frame;
    TripsTitleBar* _titleBar;
    QVBoxLayout* _bodyLayout;
    QWidget* _bodyArea;
    QPointer<QWidget> _body;
    QPointer<QWidget> _floating;
    NavigationDrawer* _drawer;
};

}  // namespace kovalta
