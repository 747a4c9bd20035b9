/*
 * Declares the registration dialog, whose static show() resolves to the Company kept in _created
 * once the form closes.
 */
#pragma once

#include "core/widgets/form_dialog.h"
#include "records/company.h"

#include <QCoroTask>

#include <optional>

class QLabel;
class QLineEdit;

namespace kovalta {

class SuperAdminRepository;

// Registers a new company together with its first administrator.
class CompanyFormDialog : public FormDialog {
    Q_OBJECT
public:
    // The minimum length _validate requires of the temporary password.
    static constexpr int kMinPasswordLength = 6;

    CompanyFormDialog(SuperAdminRepository* repository, QWidget* parent);
    // The created company, or nothing when cancelled.
    static QCoro::Task<std::optional<Company>> show(QWidget* context, SuperAdminRepository* repository);

    // Empty until a creation succeeds; submit() sets it right before accept().
    const std::optional<Company>& created() const { return _created; }
    QCoro::Task<> submit();

protected:
    QString describeFailure(const std::exception& error) const override;

private:
    bool _validate();

    SuperAdminRepository* _repository;
    std::optional<Company> _created;
    QLineEdit *_name, *_contactEmail, *_rfc, *_phone, *_adminName, *_adminEmail, *_password;
    // The phone field has no matching error label because it is never validated.
    QLabel *_nameError, *_contactEmailError, *_rfcError, *_adminNameError, *_adminEmailError, *_passwordError;
};

}  // namespace kovalta
