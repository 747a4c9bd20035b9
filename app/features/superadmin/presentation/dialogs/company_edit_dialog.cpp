/*
 * Edits an existing company's name, RFC, phone and contact e-mail in a form dialog prefilled from
 * the given Company. The constructor builds the four line edits and their error labels and wires
 * the save button to save(). save() runs _validate(), normalizes the text and hands the
 * repository's updateCompany task to runSave, accepting the dialog only when that reports success.
 * show() opens a new instance and resolves to whether it closed Accepted.
 */
#include "features/superadmin/presentation/dialogs/company_edit_dialog.h"

#include "core/common/errors.h"
#include "core/common/text_formatters.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/form_fields.h"
#include "features/superadmin/data/repositories/super_admin_repository.h"
#include "records/company_rules.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovalta {

namespace {
// Turns a blank optional field into nullopt, so the update receives "absent" rather than an empty
// string; callers trim first, so a field holding only spaces also becomes nullopt.
std::optional<QString> absentWhenEmpty(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}
}  // namespace

CompanyEditDialog::CompanyEditDialog(Company company, SuperAdminRepository* repository, QWidget* parent)
    : FormDialog(QStringLiteral("Editar empresa: ") + company.nombre(), QStringLiteral("edit"),
                 AppTheme::current().scheme().primary, 520, parent),
      _company(std::move(company)), _repository(repository) {
    setObjectName(QStringLiteral("company_edit_dialog"));
    QVBoxLayout* form = content();
    saveErrorBox()->setObjectName(QStringLiteral("company_edit_error"));
    // Each field is parented to the dialog, so it is deleted along with it.
    auto field = [this](const QString& name, const QString& value) {
        auto* f = new QLineEdit(value, this);
        f->setObjectName(name);
        return f;
    };
    _name = field(QStringLiteral("superadmin_company_name_field"), _company.nombre());
    _rfc = field(QStringLiteral("superadmin_company_rfc_field"), _company.rfc());
    // save() uppercases the RFC itself as well, so the value sent is uppercase whatever this
    // validator lets through.
    _rfc->setValidator(new UpperCaseTextFormatter(_rfc));
    // A missing phone or e-mail shows as an empty field; absentWhenEmpty turns that back into
    // nullopt on save.
    _phone = field(QStringLiteral("superadmin_company_phone_field"), _company.telefono().value_or(QString()));
    _email = field(QStringLiteral("superadmin_company_email_field"), _company.emailContacto().value_or(QString()));
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    _nameError = addLabelledField(form, QStringLiteral("Nombre / razón social *"), _name);
    _rfcError = addLabelledField(form, QStringLiteral("RFC *"), _rfc);
    // The phone field keeps no error label because _validate never checks it.
    addLabelledField(form, QStringLiteral("Teléfono"), _phone);
    _emailError = addLabelledField(form, QStringLiteral("Correo de contacto"), _email);

    QPushButton* cancel = addButton(QStringLiteral("Cancelar"), QStringLiteral("text"),
                                    QStringLiteral("cancel_superadmin_company_button"));
    QPushButton* saveButton = addButton(QStringLiteral("Guardar"), QStringLiteral("filled"),
                                        QStringLiteral("save_superadmin_company_button"), QStringLiteral("save"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The task returned by save() is dropped, so the click does not wait for the save to finish.
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    setSaveButtons(saveButton, cancel, QStringLiteral("Guardando..."));
    setFixedWidth(520);
    _name->setFocus();
}

// All three checks are computed before they are combined, so one click shows or clears every
// field's error instead of stopping at the first one; a name of only spaces counts as empty.
bool CompanyEditDialog::_validate() {
    const QString errors[] = {
        _name->text().trimmed().isEmpty() ? QStringLiteral("El nombre es obligatorio.") : QString(),
        rfcLengthError(_rfc->text()), contactEmailError(_email->text())};
    setFieldError(_nameError, errors[0]);
    setFieldError(_rfcError, errors[1]);
    setFieldError(_emailError, errors[2]);
    return errors[0].isEmpty() && errors[1].isEmpty() && errors[2].isEmpty();
}

QString CompanyEditDialog::describeFailure(const std::exception& error) const {
    // AppError messages are shown as they are; any other exception goes through errorText.
    if (const auto* known = dynamic_cast<const AppError*>(&error)) return known->message();
    return errorText(error);
}

QCoro::Task<> CompanyEditDialog::save() {
    // The isSaving() guard stops a second click from starting a duplicate update while one is in
    // flight.
    if (isSaving() || !_validate()) co_return;
    // The dialog can be destroyed while the update is awaited; self becomes null then, and the
    // dialog must not be touched.
    QPointer self(this);
    const QString name = _name->text().trimmed();
    // For example, " gin190812ab1 " becomes "GIN190812AB1".
    const QString rfc = _rfc->text().trimmed().toUpper();
    const auto phone = absentWhenEmpty(_phone->text().trimmed());
    const auto email = absentWhenEmpty(_email->text().trimmed().toLower());
    // When the update fails, saved is false and the dialog stays open for another try.
    const bool saved = co_await runSave(_repository->updateCompany(_company.id(), name, rfc, phone, email), QString());
    if (self && saved) accept();
}

QCoro::Task<bool> CompanyEditDialog::show(QWidget* context, Company company, SuperAdminRepository* repository) {
    // The dialog is parented to context; only save() calls accept(), so Cancel and closing both
    // yield false.
    co_return co_await openAndWait(new CompanyEditDialog(std::move(company), repository, context)) == QDialog::Accepted;
}

}  // namespace kovalta
