/*
 * Registers a new company and its first administrator from a seven-field form. The constructor
 * lays the fields out in two titled sections, with RFC and phone side by side, and wires the
 * submit button to submit(). submit() validates every field, builds a NewCompany from the trimmed
 * and normalized text with status "activo", and passes the repository's createCompany to runSave.
 * A company it returns is stored in _created before the dialog accepts, and show() reads created()
 * as its answer.
 */
#include "features/superadmin/presentation/dialogs/company_form_dialog.h"

#include "core/common/text_formatters.h"
#include "core/theme/status_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/form_section_title.h"
#include "features/superadmin/data/repositories/super_admin_repository.h"
#include "records/company_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovalta {

namespace {

// Builds an unlabelled line edit; the caller pairs it with a label through addLabelledField.
QLineEdit* lineEdit(const QString& name, const QString& hint, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    return field;
}

// The registration form only looks for both characters.
QString looseEmailError(const QString& email, const QString& blankMessage) {
    // Blank after trimming gives the caller's own message. Otherwise the check only asks whether
    // '@' and '.' each appear somewhere, so "a.b@c" passes and "a@b" fails.
    if (email.trimmed().isEmpty()) return blankMessage;
    if (!email.contains(u'@') || !email.contains(u'.')) return QStringLiteral("Correo inválido");
    return {};
}

}  // namespace

CompanyFormDialog::CompanyFormDialog(SuperAdminRepository* repository, QWidget* parent)
    : FormDialog(QStringLiteral("Alta de Nueva Empresa"), QStringLiteral("add_business"), StatusColors::current().teal,
                 500, parent),
      _repository(repository) {
    setObjectName(QStringLiteral("company_form_dialog"));
    QVBoxLayout* form = content();
    saveErrorBox()->setObjectName(QStringLiteral("company_form_error"));

    form->addWidget(formSectionTitle(QStringLiteral("Datos de la Empresa / Razón Social"), QStringLiteral("business")));
    _name =
        lineEdit(QStringLiteral("new_company_name_field"), QStringLiteral("Ej. Grupo Industrial del Norte S.A."), this);
    _nameError = addLabelledField(form, QStringLiteral("Nombre / Razón Social *"), _name);
    _contactEmail =
        lineEdit(QStringLiteral("new_company_contact_email_field"), QStringLiteral("contacto@empresa.com.mx"), this);
    _contactEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    _contactEmailError = addLabelledField(form, QStringLiteral("Correo de contacto de la empresa *"), _contactEmail);
    // RFC and phone share one row, and each column has stretch 1, so they split the width equally.
    auto* pair = new QHBoxLayout();
    pair->setSpacing(12);
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    _rfc = lineEdit(QStringLiteral("new_company_rfc_field"), QStringLiteral("GIN190812AB1"), this);
    // submit() uppercases the RFC again, so the stored value does not depend on this validator
    // alone.
    _rfc->setValidator(new UpperCaseTextFormatter(_rfc));
    _rfcError = addLabelledField(left, QStringLiteral("RFC Fiscal *"), _rfc);
    _phone = lineEdit(QStringLiteral("new_company_phone_field"), QStringLiteral("Opcional"), this);
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // The phone field keeps no error label because _validate never checks it.
    addLabelledField(right, QStringLiteral("Teléfono / WhatsApp"), _phone);
    pair->addLayout(left, 1);
    pair->addLayout(right, 1);
    form->addLayout(pair);

    form->addWidget(formSectionTitle(QStringLiteral("Administrador Principal de la Empresa"),
                                     QStringLiteral("admin_panel_settings")));
    _adminName =
        lineEdit(QStringLiteral("new_company_admin_name_field"), QStringLiteral("Ej. Laura Gómez Pérez"), this);
    _adminNameError = addLabelledField(form, QStringLiteral("Nombre Completo del Administrador *"), _adminName);
    _adminEmail =
        lineEdit(QStringLiteral("new_company_admin_email_field"), QStringLiteral("admin@empresa.com.mx"), this);
    _adminEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    _adminEmailError = addLabelledField(form, QStringLiteral("Correo Electrónico (Login) *"), _adminEmail);
    _password =
        lineEdit(QStringLiteral("new_company_admin_password_field"), QStringLiteral("Mínimo 6 caracteres"), this);
    // The temporary password is masked while typed.
    _password->setEchoMode(QLineEdit::Password);
    _passwordError = addLabelledField(form, QStringLiteral("Contraseña Temporal de Acceso *"), _password);

    auto* cancel =
        addButton(QStringLiteral("Cancelar"), QStringLiteral("text"), QStringLiteral("cancel_company_button"));
    auto* submitButton = addButton(QStringLiteral("Dar de Alta Empresa"), QStringLiteral("filled"),
                                   QStringLiteral("register_company_button"), QStringLiteral("add_business"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(submitButton, &QPushButton::clicked, this, [this] { submit(); });
    setSaveButtons(submitButton, cancel, QStringLiteral("Registrando..."));
    resize(560, 700);
    _name->setFocus();
}

// Every check runs and sets or clears its own label, and any non-empty message clears ok, so all
// errors appear together after one click.
bool CompanyFormDialog::_validate() {
    bool ok = true;
    auto check = [&](QLabel* error, const QString& message) {
        setFieldError(error, message);
        if (!message.isEmpty()) ok = false;
    };
    check(_nameError,
          _name->text().trimmed().isEmpty() ? QStringLiteral("El nombre de la empresa es obligatorio") : QString());
    check(_contactEmailError,
          looseEmailError(_contactEmail->text(), QStringLiteral("El correo de contacto es obligatorio")));
    // Only the trimmed length is checked, not the characters. A length of 0 gives "RFC requerido",
    // 11 or 14 gives "12 o 13 caracteres", and 12 or 13 passes.
    const qsizetype rfcLength = _rfc->text().trimmed().size();
    check(_rfcError, rfcLength == 0                     ? QStringLiteral("RFC requerido")
                     : rfcLength < 12 || rfcLength > 13 ? QStringLiteral("12 o 13 caracteres")
                                                        : QString());
    check(_adminNameError,
          _adminName->text().trimmed().isEmpty() ? QStringLiteral("Nombre del administrador requerido") : QString());
    check(_adminEmailError, looseEmailError(_adminEmail->text(), QStringLiteral("Correo electrónico requerido")));
    // The password length is taken without trimming, so spaces count. The message spells out 6 on
    // its own, so changing kMinPasswordLength also needs this text changed.
    check(_passwordError, _password->text().size() < kMinPasswordLength
                              ? QStringLiteral("La contraseña debe tener mínimo 6 caracteres")
                              : QString());
    return ok;
}

// Every failure goes through consoleFailureText; there is no separate path for AppError here.
QString CompanyFormDialog::describeFailure(const std::exception& error) const { return consoleFailureText(error); }

QCoro::Task<> CompanyFormDialog::submit() {
    // The isSaving() guard keeps a repeated click from registering the company twice.
    if (isSaving() || !_validate()) co_return;
    QPointer self(this);
    NewCompany input;
    input.nombreEmpresa = _name->text().trimmed();
    input.rfc = _rfc->text().trimmed().toUpper();
    // Unlike the other optional values, a blank phone is sent as an empty string, not left absent.
    input.telefono = _phone->text().trimmed();
    input.nombreAdmin = _adminName->text().trimmed();
    input.emailAdmin = _adminEmail->text().trimmed().toLower();
    input.emailContacto = _contactEmail->text().trimmed().toLower();
    // The password is sent exactly as typed, with no trimming or case change.
    input.password = _password->text();
    input.estatus = QStringLiteral("activo");
    // created is empty when the creation fails, and the dialog then stays open.
    auto created = co_await runSave(_repository->createCompany(input), QString());
    // self is checked before _created is written, because the dialog may have been destroyed
    // during the await.
    if (!self || !created) co_return;
    _created = std::move(created);
    accept();
}

QCoro::Task<std::optional<Company>> CompanyFormDialog::show(QWidget* context, SuperAdminRepository* repository) {
    // The answer is read through created() once the dialog closes; only submit() fills it, just
    // before accept().
    co_return co_await openForAnswer(new CompanyFormDialog(repository, context), &CompanyFormDialog::created);
}

}  // namespace kovalta
