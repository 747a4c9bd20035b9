#pragma once

#include "records/user_role.h"
#include "core/widgets/app_section.h"

#include <QList>
#include <QWidget>

class QFrame;
class QPushButton;
class QVBoxLayout;

namespace kovalta {

// Who the drawer's header shows.
struct DrawerUser {
    QString nombre;
    QString email;
    UserRole rol;
};

// The side drawer over the main screen: a header with the user, an entry per
// section the user may open, the about and update entries, and sign-out.
// Every entry closes the drawer first, then reports what was chosen.
class NavigationDrawer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 304;

    // Covers `parent`, hidden until open().
    explicit NavigationDrawer(QWidget* parent);

    // Builds the contents for the user and the sections they may open, then slides in.
    void open(const std::optional<DrawerUser>& user, const QList<const AppSection*>& sections, const QString& current);
    void close();
    bool isOpen() const { return isVisible(); }
    QFrame* panel() const { return _panel; }

Q_SIGNALS:
    void sectionChosen(const QString& id);
    void aboutRequested();
    void checkUpdatesRequested();
    void logoutRequested();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _buildHeader(const std::optional<DrawerUser>& user);
    QPushButton* _addEntry(const QString& name, const QString& icon, const QString& text, const QColor& iconColor,
                           bool isSection = false);
    void _addDivider();
    // Closes, then runs the entry's action.
    void _choose(std::function<void()> action);

    QFrame* _panel;
    QVBoxLayout* _column = nullptr;
};

}  // namespace kovalta
