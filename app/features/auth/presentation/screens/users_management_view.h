/*
 * Declares the users view, with async actions that are public so other code can drive them, and
 * read-only accessors for the loaded, filtered, loading, error and search state. Derived state
 * (_filtered, _searchTexts) must be rebuilt together with _users, as refresh and _applySearch do.
 */
#pragma once

#include "core/common/latest_load.h"
#include "records/user.h"
#include "features/auth/presentation/widgets/user_row_card.h"
#include "records/company.h"

#include <QList>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace kovalta {

class LoadErrorPage;
class SearchField;
class ElidedLabel;
class LazyListView;
class SectionHandle;
class SessionService;
class UsersRepository;

// The users of a company: list, search, create, edit, activate or deactivate
// and delete. The main screen shows the signed-in administrator's users; the
// console shows one company's (companyId) under its name.
class UsersManagementView : public QWidget {
    Q_OBJECT
public:
    // The header width in pixels at or above which the header uses its one-row layout.
    static constexpr int kWideHeader = 650;

    UsersManagementView(UsersRepository* usersRepository, SessionService* sessionService,
                        std::optional<QString> companyId = std::nullopt,
                        std::optional<QString> companyName = std::nullopt, QList<Company> availableCompanies = {},
                        SectionHandle* sectionHandle = nullptr, QWidget* parent = nullptr);
    // One company's users, for the system administrator's console.
    static std::function<QWidget*(const Company&, const QList<Company>&, QWidget*)> forCompanies(
        UsersRepository* usersRepository, SessionService* sessionService);

    QCoro::Task<> refresh();
    QCoro::Task<> createUser();
    QCoro::Task<> editUser(User user);
    QCoro::Task<> toggleUserActive(User user);
    QCoro::Task<> deleteUser(User user);

    const QList<User>& users() const { return _users; }
    const QList<User>& filteredUsers() const { return _filtered; }
    bool isLoading() const { return _isLoading; }
    const std::optional<QString>& errorMessage() const { return _errorMessage; }
    QString searchQuery() const { return _searchQuery; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _buildHeader();
    void _layoutHeader();
    void _applySearch();
    void _render();
    bool _isSignedInUser(const User& user) const;

    UsersRepository* _usersRepository;
    SessionService* _sessionService;
    std::optional<QString> _companyId;
    std::optional<QString> _companyName;
    // Passed unchanged to the user form dialog on create and edit.
    QList<Company> _availableCompanies;

    // _users holds the last successful load after the company filter. _filtered is the subset the
    // list shows.
    QList<User> _users;
    QList<User> _filtered;
    QList<std::pair<QString, QString>> _searchTexts;  // nombre and email in lower case, per user
    // Starts true so the first render shows the loading page before refresh runs.
    bool _isLoading = true;
    std::optional<QString> _errorMessage;
    QString _searchQuery;
    // Runs repository loads so that only the latest one reports back; an older answer arrives
    // empty.
    LatestLoad _loads{this};

    UserRowActions _rowActions;
    QGridLayout* _headerGrid = nullptr;
    QWidget* _headerIcon = nullptr;
    ElidedLabel* _title = nullptr;
    SearchField* _search = nullptr;
    QPushButton* _createButton = nullptr;
    // Empty until the first layout, so _layoutHeader always grids the header on its first call.
    std::optional<bool> _wide;
    QStackedWidget* _body = nullptr;
    QLabel* _message = nullptr;
    LoadErrorPage* _errorPage = nullptr;
    LazyListView* _list = nullptr;
};

}  // namespace kovalta
