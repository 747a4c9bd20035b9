/*
 * Declares the company directory view and the factory type through which another feature supplies
 * the per-company users view. Read-only accessors expose the loaded and filtered lists, the
 * loading flag, the last error and the status filter.
 */
#pragma once

#include "core/common/latest_load.h"
#include "records/company.h"
#include "features/superadmin/presentation/widgets/company_card.h"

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

class SearchField;
class LazyListView;
class MetricCard;
class SectionHandle;
class SuperAdminRepository;

// Makes the view of one company's users; `companies` lists those a user may
// be moved to. The users feature provides it, so this one never reaches into it.
using CompanyUsersViewFactory =
    std::function<QWidget*(const Company& company, const QList<Company>& companies, QWidget* parent)>;

// The system administrator's directory of companies: totals, search, status
// filter, registration, edits, suspension and each company's users.
class SuperAdminView : public QWidget {
    Q_OBJECT
public:
    // The width in pixels above which all three metric cards share one row.
    static constexpr int kWideMetrics = 700;

    SuperAdminView(SuperAdminRepository* superAdminRepository, CompanyUsersViewFactory companyUsersView,
                   std::function<void()> openWebPanel, SectionHandle* sectionHandle = nullptr,
                   QWidget* parent = nullptr);

    QCoro::Task<> refresh();
    QCoro::Task<> toggleStatus(Company company);
    QCoro::Task<> openCreateCompanyDialog();
    QCoro::Task<> editCompany(Company company);
    QCoro::Task<> manageCompanyUsers(Company company);

    const QList<Company>& companies() const { return _companies; }
    const QList<Company>& filteredCompanies() const { return _filtered; }
    bool isLoading() const { return _isLoading; }
    const std::optional<QString>& errorMessage() const { return _errorMessage; }
    QString statusFilter() const { return _statusFilter; }
    void setStatusFilter(const QString& filter);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _buildErrorPage();
    QWidget* _buildToolbar();
    void _layoutMetrics();
    void _applyFilters();
    void _render();

    SuperAdminRepository* _repository;
    CompanyUsersViewFactory _companyUsersView;
    std::function<void()> _openWebPanel;

    // Every company from the last successful load.
    QList<Company> _companies;
    // The companies that pass the search and status filter; list row indices point into this.
    QList<Company> _filtered;
    // Starts true because the constructor begins a load straight away.
    bool _isLoading = true;
    // Set only when the latest load failed, and cleared when a new load starts.
    std::optional<QString> _errorMessage;
    QString _searchQuery;
    QString _statusFilter = QStringLiteral("todos");
    // Runs the loads made by refresh(); refresh() stops whenever run() hands back no answer.
    LatestLoad _loads{this};

    // Card callbacks; each card holds this member's address.
    CompanyCardActions _cardActions;
    QStackedWidget* _pages;
    QLabel* _errorText;
    QGridLayout* _metricsGrid;
    MetricCard *_total, *_active, *_activeUsers;
    // Empty until the first layout, so _layoutMetrics always places the cards once.
    std::optional<bool> _metricsInOneRow;
    SearchField* _search;
    QPushButton *_filterAll, *_filterActive, *_filterSuspended;
    QStackedWidget* _listPages;
    QLabel* _empty;
    LazyListView* _list;
};

}  // namespace kovalta
