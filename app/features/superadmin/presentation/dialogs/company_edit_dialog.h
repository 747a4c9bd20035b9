#pragma once

#include "core/widgets/form_dialog.h"
#include "records/company.h"

#include <QCoroTask>

class QLabel;
class QLineEdit;

namespace kovalta {

class SuperAdminRepository;

// Corrects a company's name, RFC, phone and contact e-mail.
class CompanyEditDialog : public FormDialog {
    Q_OBJECT
public:
    CompanyEditDialog(Company company, SuperAdminRepository* repository, QWidget* parent);
    // True after a successful save.
    static QCoro::Task<bool> show(QWidget* context, Company company, SuperAdminRepository* repository);

    QCoro::Task<> save();

protected:
    QString describeFailure(const std::exception& error) const override;

private:
    bool _validate();

    Company _company;
    SuperAdminRepository* _repository;
    QLineEdit *_name, *_rfc, *_phone, *_email;
    QLabel *_nameError, *_rfcError, *_emailError;
};

}  // namespace kovalta
