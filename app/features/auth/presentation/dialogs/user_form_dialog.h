#pragma once

#include "core/widgets/form_dialog.h"
#include "records/user.h"
#include "records/company.h"

#include <QList>
#include <QCoroTask>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kovalta {

struct UserFormOptions {
    std::optional<User> userToEdit{};
    // Users editing their own record: no company, role or active controls.
    bool isSelfEditing = false;
    QList<Company> availableCompanies{};
    std::optional<QString> defaultEmpresaId{};
    // Stores the record. When given, the form stays open until it ends and tells
    // a failure itself, as saveFailurePrefix + the reason.
    std::function<QCoro::Task<>(User)> save{};
    QString saveFailurePrefix{};
};

// Creates or edits a user record. It validates and normalises what was typed
// and answers the record, saved first when given a save step.
class UserFormDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kMinPinLength = 4;

    UserFormDialog(UserFormOptions options, QWidget* parent);
    // The record built (and saved, with a save step), or nothing when cancelled.
    static QCoro::Task<std::optional<User>> show(QWidget* context, UserFormOptions options);

    const std::optional<User>& result() const { return _result; }

private:
    QLineEdit* _lineEdit(const QString& objectName, const QString& hint, const std::optional<QString>& value);
    void _buildRoleChoice();
    void _onRoleChanged();
    bool _validate();
    QCoro::Task<> _onSave();

    UserFormOptions _options;
    std::optional<User> _result;
    std::optional<QString> _selectedCompanyId;
    // A new user keeps one id across tries, so a retry cannot create them twice.
    QString _newId;

    QLineEdit* _nombre;
    QLineEdit* _email;
    QComboBox* _company = nullptr;
    QComboBox* _role = nullptr;
    QLabel* _adminHint = nullptr;
    QLineEdit* _pin;
    QLineEdit *_rfc, *_curp, *_whatsapp, *_telefono, *_puesto, *_departamento, *_emergenciaNombre, *_emergenciaTelefono;
    QPlainTextEdit* _domicilio;
    QCheckBox* _active = nullptr;
    QLabel *_nombreError, *_emailError, *_companyError = nullptr, *_pinError;
};

}  // namespace kovalta
