#pragma once

#include "records/company.h"

#include <QWidget>
#include <QCoroTask>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace kovalta {

class CompanyRepository;
class DeductibilityRulesCard;
class ProgressRing;

// The signed-in administrator's company: name, RFC, phone and contact e-mail,
// read and corrected in one card.
class CompanyProfileView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxCardWidth = 680;

    explicit CompanyProfileView(CompanyRepository* companyRepository, QWidget* parent = nullptr);

    QCoro::Task<> refresh();
    QCoro::Task<> save();

    const std::optional<Company>& company() const { return _company; }
    bool isLoading() const { return _isLoading; }
    bool isSaving() const { return _isSaving; }

    // The field messages for what was typed; empty when it passes.
    static QString nameError(const QString& name);
    static QString rfcError(const QString& rfc);

private:
    QWidget* _buildCard();
    void _fill();
    void _render();
    bool _validate();

    CompanyRepository* _companyRepository;
    std::optional<Company> _company;
    bool _isLoading = true;
    bool _isSaving = false;
    std::optional<QString> _errorMessage;
    std::optional<QString> _successMessage;

    QStackedWidget* _pages;
    QLabel* _loadError;
    QLabel* _errorBanner;
    QLabel* _successBanner;
    QLineEdit *_name, *_rfc, *_phone, *_email;
    QLabel *_nameError, *_rfcError, *_emailError;
    QPushButton* _save;
    ProgressRing* _saving;
    DeductibilityRulesCard* _rules;
};

}  // namespace kovalta
