#pragma once

#include "core/widgets/app_dialog.h"
#include "features/superadmin/domain/models/company.h"

#include <QCoroTask>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kovalta {

class SuperAdminRepository;

// Corrects a company's name, RFC, phone and contact e-mail.
class CompanyEditDialog : public AppDialog {
    Q_OBJECT
public:
    CompanyEditDialog(Company company, SuperAdminRepository* repository, QWidget* parent);
    // True after a successful save.
    static QCoro::Task<bool> show(QWidget* context, Company company, SuperAdminRepository* repository);

    QCoro::Task<> save();

private:
    bool _validate();
    void _setSaving(bool saving);

    Company _company;
    SuperAdminRepository* _repository;
    bool _saving = false;
    QLabel* _errorBox;
    QLineEdit *_name, *_rfc, *_phone, *_email;
    QLabel *_nameError, *_rfcError, *_emailError;
    QPushButton* _cancel;
    QPushButton* _save;
};

}  // namespace kovalta
