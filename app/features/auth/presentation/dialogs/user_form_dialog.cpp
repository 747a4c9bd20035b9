/*
 * Builds the dialog that creates or edits a user record, chooses which controls to show from
 * UserFormOptions, checks the input and turns it into a User. The constructor prefills fields from
 * userToEdit. It adds company, role and active controls only when the user is not editing their
 * own record; otherwise those members stay null and later code tests for them. On save, _validate
 * runs first; _onSave then trims and normalises every field, builds the record and passes it to
 * the optional save step. Only after that step succeeds does it store the record in _result and
 * accept, and show() answers with that record.
 */
#include "features/auth/presentation/dialogs/user_form_dialog.h"

#include "core/common/text_formatters.h"
#include "core/common/uuid.h"
#include "core/platform/platform.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/field_button.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/form_section_title.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace kovalta {

namespace {

// Self-editing wins over userToEdit, so a user editing their own record gets the employee-record
// title even though userToEdit is also set.
QString titleFor(const UserFormOptions& o) {
    if (o.isSelfEditing) return QStringLiteral("Editar mi ficha de empleado");
    return o.userToEdit ? QStringLiteral("Editar usuario") : QStringLiteral("Nuevo usuario corporativo");
}

// Picks the icon with the same precedence as titleFor: self-editing first, then edit, then new.
QString iconFor(const UserFormOptions& o) {
    if (o.isSelfEditing) return QStringLiteral("badge");
    return o.userToEdit ? QStringLiteral("manage_accounts") : QStringLiteral("person_add");
}

// Trimmed, or absent when nothing is left.
std::optional<QString> cleanField(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

// Like cleanField, then upper-cased: "  mer850101xyz " becomes "MER850101XYZ", while a blank value
// stays absent rather than becoming an empty string.
std::optional<QString> cleanUpper(const QString& text) {
    auto value = cleanField(text);
    if (value) *value = value->toUpper();
    return value;
}

// Two fields side by side, each with its label above.
void addPair(QVBoxLayout* column, const QString& leftLabel, QWidget* left, const QString& rightLabel, QWidget* right) {
    // Both sub-columns get stretch factor 1, so the two fields share the row width equally
    // whatever their contents.
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    auto* l = new QVBoxLayout();
    auto* r = new QVBoxLayout();
    addLabelledField(l, leftLabel, left);
    addLabelledField(r, rightLabel, right);
    row->addLayout(l, 1);
    row->addLayout(r, 1);
    column->addLayout(row);
}

}  // namespace

// _newId is computed from _options after the move, which works only because _options is declared
// before _newId. It stays empty when editing, since the stored id is reused.
UserFormDialog::UserFormDialog(UserFormOptions options, QWidget* parent)
    : FormDialog(titleFor(options), iconFor(options), AppTheme::current().scheme().primary, 560, parent),
      _options(std::move(options)), _newId(_options.userToEdit ? QString() : newUuidV4()) {
    setObjectName(QStringLiteral("user_form_dialog"));
    const std::optional<User>& u = _options.userToEdit;
    // Calls a User getter through a member pointer, or yields nothing for a new user, so each
    // field's prefill is one call. u refers into _options, which is already filled at this point.
    auto value = [&](auto getter) -> std::optional<QString> { return u ? ((*u).*getter)() : std::nullopt; };
    QVBoxLayout* form = content();
    const bool editing = u.has_value();

    form->addWidget(formSectionTitle(QStringLiteral("Acceso e Identidad"), QStringLiteral("admin_panel_settings")));
    _nombre = _lineEdit(QStringLiteral("user_name_field"), QStringLiteral("Ej. María Fernanda López García"),
                        u ? std::optional(u->nombre()) : std::nullopt);
    _nombreError = addLabelledField(form, QStringLiteral("Nombre completo *"), _nombre);
    _email = _lineEdit(QStringLiteral("user_email_field"), QStringLiteral("nombre.apellido@empresa.com.mx"),
                       u ? std::optional(u->email()) : std::nullopt);
    _email->setValidator(new LowerCaseTextFormatter(_email));
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    _emailError = addLabelledField(form, QStringLiteral("Correo electrónico corporativo *"), _email);

    // The user's own company wins. With no user, or a user without a company, defaultEmpresaId is
    // used, and that may also be absent.
    _selectedCompanyId = u && u->empresaId() ? u->empresaId() : _options.defaultEmpresaId;
    // The company choice exists only when not self-editing and the list is non-empty. Otherwise
    // _company stays null and _onSave falls back to _selectedCompanyId.
    if (!_options.isSelfEditing && !_options.availableCompanies.isEmpty()) {
        _company = new QComboBox(this);
        _company->setObjectName(QStringLiteral("user_company_dropdown"));
        _company->setPlaceholderText(QStringLiteral("Selecciona una empresa"));
        // Stays -1 when the preselected id is not in the list, so the placeholder shows and
        // _validate asks for a company. Example: with companies A and B and a stored id of B,
        // selected becomes 1, the count just before B was added.
        int selected = -1;
        for (const Company& c : _options.availableCompanies) {
            if (_selectedCompanyId == c.id()) selected = _company->count();
            _company->addItem(c.nombre(), c.id());
        }
        _company->setCurrentIndex(selected);
        _companyError = addLabelledField(form, QStringLiteral("Empresa *"), _company);
    }
    if (!_options.isSelfEditing) _buildRoleChoice();

    // Never prefilled: an edit keeps the stored password unless something is typed here (see
    // _onSave).
    _pin = _lineEdit(QStringLiteral("user_pin_field"), QStringLiteral("Contraseña alfanumérica segura"), std::nullopt);
    _pin->setEchoMode(QLineEdit::Password);
    addPasswordToggle(_pin, QStringLiteral("user_pin_visibility_action"));
    _pinError = addLabelledField(form,
                                 editing ? QStringLiteral("Contraseña de acceso (dejar en blanco para conservar)")
                                         : QStringLiteral("Contraseña de acceso *"),
                                 _pin);

    form->addWidget(formSectionTitle(QStringLiteral("Datos Fiscales (SAT)"), QStringLiteral("account_balance")));
    _rfc = _lineEdit(QStringLiteral("user_rfc_field"), QStringLiteral("MER850101XYZ"), value(&User::rfc));
    _curp = _lineEdit(QStringLiteral("user_curp_field"), QStringLiteral("18 caracteres"), value(&User::curp));
    // Each field gets its own formatter, parented to that field, so the formatter lives as long as
    // the field does.
    for (QLineEdit* f : {_rfc, _curp}) f->setValidator(new UpperCaseTextFormatter(f));
    addPair(form, QStringLiteral("RFC con homoclave"), _rfc, QStringLiteral("CURP"), _curp);

    form->addWidget(formSectionTitle(QStringLiteral("Contacto y Soporte en Viajes"), QStringLiteral("support_agent")));
    _whatsapp =
        _lineEdit(QStringLiteral("user_whatsapp_field"), QStringLiteral("+52 33 1234 5678"), value(&User::whatsapp));
    _telefono =
        _lineEdit(QStringLiteral("user_telefono_field"), QStringLiteral("33 1234 5678"), value(&User::telefono));
    addPair(form, QStringLiteral("WhatsApp"), _whatsapp, QStringLiteral("Teléfono Directo"), _telefono);
    _puesto = _lineEdit(QStringLiteral("user_puesto_field"), QStringLiteral("Ej. Consultor de Operaciones"),
                        value(&User::puesto));
    _departamento = _lineEdit(QStringLiteral("user_departamento_field"), QStringLiteral("Ej. Operaciones"),
                              value(&User::departamento));
    addPair(form, QStringLiteral("Puesto o Cargo"), _puesto, QStringLiteral("Departamento / Área"), _departamento);
    _domicilio = new QPlainTextEdit(this);
    _domicilio->setObjectName(QStringLiteral("user_domicilio_field"));
    _domicilio->setPlaceholderText(QStringLiteral("Calle, número exterior/interior, colonia, ciudad, estado y C.P."));
    // An absent address becomes empty text here, so the placeholder shows.
    _domicilio->setPlainText(value(&User::domicilio).value_or(QString()));
    // Lets Tab leave the address box instead of inserting a tab character.
    _domicilio->setTabChangesFocus(true);
    addLabelledField(form, QStringLiteral("Domicilio Completo (Fiscal / Particular)"), _domicilio, 2);

    form->addWidget(formSectionTitle(QStringLiteral("Contacto de Emergencia en Viajes"), QStringLiteral("emergency")));
    _emergenciaNombre =
        _lineEdit(QStringLiteral("user_emergencia_nombre_field"), QStringLiteral("Ej. Laura Martínez (Esposa)"),
                  value(&User::contactoEmergenciaNombre));
    _emergenciaTelefono = _lineEdit(QStringLiteral("user_emergencia_telefono_field"),
                                    QStringLiteral("+52 33 9876 5432"), value(&User::contactoEmergenciaTelefono));
    addPair(form, QStringLiteral("Nombre Contacto de Emergencia"), _emergenciaNombre,
            QStringLiteral("Teléfono de Emergencia"), _emergenciaTelefono);
    for (QLineEdit* f : {_whatsapp, _telefono, _emergenciaTelefono})
        f->setInputMethodHints(Qt::ImhDialableCharactersOnly);

    if (!_options.isSelfEditing) {
        _active = new QCheckBox(QStringLiteral("Usuario activo"), this);
        _active->setObjectName(QStringLiteral("user_active_switch"));
        _active->setProperty("role", QStringLiteral("switch"));
        // New users start active; an edit shows the stored state.
        _active->setChecked(u ? u->activo() : true);
        form->addWidget(_active);
        auto* note = plainLabel(
            QStringLiteral("Los usuarios inactivos no pueden acceder al sistema ni registrar comprobaciones."), this);
        note->setWordWrap(true);
        note->setProperty("role", QStringLiteral("muted"));
        // Screen readers get the same explanation as the visible note below the switch.
        _active->setAccessibleDescription(note->text());
        form->addWidget(note);
    }

    QPushButton* cancel =
        addButton(QStringLiteral("Cancelar"), QStringLiteral("text"), QStringLiteral("cancel_user_button"));
    QPushButton* save = addButton(editing ? QStringLiteral("Guardar cambios") : QStringLiteral("Crear usuario"),
                                  QStringLiteral("filled"), QStringLiteral("save_user_button"), QStringLiteral("save"));
    // Cancel rejects directly. Save runs _onSave, which may finish asynchronously and accepts only
    // after the record is built and, when a save step is given, saved.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this] { _onSave(); });
    setSaveButtons(save, cancel);
    resize(640, 720);
    _nombre->setFocus();
}

// Every text field is parented to the dialog, and an absent value gives an empty field so the
// placeholder shows.
QLineEdit* UserFormDialog::_lineEdit(const QString& objectName, const QString& hint,
                                     const std::optional<QString>& value) {
    auto* field = new QLineEdit(this);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setText(value.value_or(QString()));
    return field;
}

// Called only when not self-editing, so _role and _adminHint stay null in that mode. Items carry
// the role's name as data, which _onSave reads back through UserRole::fromString.
void UserFormDialog::_buildRoleChoice() {
    _role = new QComboBox(this);
    _role->setObjectName(QStringLiteral("user_role_dropdown"));
    const UserRole initial = _options.userToEdit ? _options.userToEdit->rol() : UserRole(UserRole::colaborador);
    for (UserRole role : {UserRole::colaborador, UserRole::contador, UserRole::administrador})
        _role->addItem(role.displayName(), role.name());
    // The system administrator's role can be kept or taken away here, never given.
    if (initial == UserRole::superadmin) _role->addItem(UserRole(UserRole::superadmin).displayName(), initial.name());
    // findData matches the names stored as item data, so the combo opens on the user's current
    // role, or on colaborador for a new user.
    _role->setCurrentIndex(_role->findData(initial.name()));
    addLabelledField(content(), QStringLiteral("Rol corporativo en el sistema *"), _role);
    _adminHint =
        plainLabel(QStringLiteral("Puedes asignar el rol de administrador a más de un usuario de confianza."), this);
    _adminHint->setObjectName(QStringLiteral("user_admin_role_hint"));
    _adminHint->setWordWrap(true);
    _adminHint->setProperty("role", QStringLiteral("muted"));
    content()->addWidget(_adminHint);
    connect(_role, &QComboBox::currentIndexChanged, this, [this] { _onRoleChanged(); });
    // Run once by hand, so the hint's visibility matches the initial role before any change signal
    // fires.
    _onRoleChanged();
}

// Once something other than superadmin is chosen, the superadmin entry is removed and cannot be
// picked again in this dialog. Example: editing a superadmin lists four items with superadmin at
// index 3; choosing contador removes index 3 and leaves three.
void UserFormDialog::_onRoleChanged() {
    const QString selected = _role->currentData().toString();
    const int superadmin = _role->findData(UserRole(UserRole::superadmin).name());
    if (superadmin >= 0 && selected != UserRole(UserRole::superadmin).name()) _role->removeItem(superadmin);
    _adminHint->setVisible(selected == UserRole(UserRole::administrador).name());
}

bool UserFormDialog::_validate() {
    static const QRegularExpression emailPattern(QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"));
    bool ok = true;
    // Every field is checked rather than stopping at the first failure, so all messages appear
    // together. An empty message clears that field's error.
    auto check = [&](QLabel* error, const QString& message) {
        setFieldError(error, message);
        if (!message.isEmpty()) ok = false;
    };
    check(_nombreError,
          _nombre->text().trimmed().isEmpty() ? QStringLiteral("El nombre del usuario es obligatorio.") : QString());
    const QString email = _email->text().trimmed();
    check(_emailError, email.isEmpty() ? QStringLiteral("El correo electrónico es obligatorio.")
                       : !emailPattern.match(email).hasMatch()
                           ? QStringLiteral("Ingresa un formato de correo electrónico válido.")
                           : QString());
    // Checked only when the company combo exists.
    if (_company)
        check(_companyError, _company->currentIndex() < 0 ? QStringLiteral("Selecciona una empresa.") : QString());
    const QString pin = _pin->text().trimmed();
    // A new user needs a password, and any typed one, after trimming, needs at least kMinPinLength
    // characters. Example: an edit with a blank field passes and keeps the stored password, while
    // "  ab " trims to 2 characters and fails.
    check(_pinError, (!_options.userToEdit && pin.isEmpty()) ? QStringLiteral("La contraseña de acceso es obligatoria.")
                     : (!pin.isEmpty() && pin.size() < kMinPinLength)
                         ? QStringLiteral("La contraseña debe tener al menos 4 caracteres.")
                         : QString());
    return ok;
}

QCoro::Task<> UserFormDialog::_onSave() {
    // Does nothing while isSaving() reports a save in flight or while validation fails, so
    // repeated clicks do not build a second record.
    if (isSaving() || !_validate()) co_return;
    const std::optional<User>& u = _options.userToEdit;
    const QDateTime now = platform::now();
    UserFields f;
    // A new user always sends _newId, so a retry after a failed save sends the same id.
    f.id = u ? u->id() : _newId;
    f.nombre = _nombre->text().trimmed();
    // Lower-cased here as well, whatever the field's formatter did while typing.
    f.email = _email->text().trimmed().toLower();
    // Without a role combo (self-editing), the stored role is kept, or colaborador is used for a
    // new user.
    f.rol = _role ? UserRole::fromString(_role->currentData().toString())
                  : (u ? u->rol() : UserRole(UserRole::colaborador));
    // Without the switch, the stored active state is kept, and a new user is active.
    f.activo = _active ? _active->isChecked() : (u ? u->activo() : true);
    const QString pin = _pin->text().trimmed();
    // A blank field keeps the stored password on edit. For a new user it would leave the password
    // absent, but _validate has already rejected that case.
    f.password = !pin.isEmpty() ? std::optional(pin) : (u ? u->password() : std::nullopt);
    f.rfc = cleanUpper(_rfc->text());
    f.curp = cleanUpper(_curp->text());
    f.telefono = cleanField(_telefono->text());
    f.whatsapp = cleanField(_whatsapp->text());
    f.puesto = cleanField(_puesto->text());
    f.departamento = cleanField(_departamento->text());
    // No field edits the branch: the stored value is carried over and re-trimmed, and a blank one
    // becomes absent.
    f.sucursal = u ? u->sucursal() : std::nullopt;
    if (f.sucursal) f.sucursal = cleanField(*f.sucursal);
    f.domicilio = cleanField(_domicilio->toPlainText());
    f.contactoEmergenciaNombre = cleanField(_emergenciaNombre->text());
    f.contactoEmergenciaTelefono = cleanField(_emergenciaTelefono->text());
    // _validate has already ensured a current index, so the combo's data is the chosen company's
    // id.
    f.empresaId = _company ? std::optional(_company->currentData().toString()) : _selectedCompanyId;
    // createdAt survives edits, while updatedAt is always this save's time.
    f.createdAt = u ? u->createdAt() : now;
    f.updatedAt = now;
    User built = User::create(std::move(f));
    if (_options.save) {
        // The dialog may be destroyed while the save is awaited, so it is checked through this
        // QPointer before any member is touched.
        QPointer self(this);
        const bool saved = co_await runSave(_options.save(built), _options.saveFailurePrefix);
        // On failure the dialog stays open with _result unset, so the user can correct the form
        // and retry.
        if (!self || !saved) co_return;
    }
    // Without a save step, the built record becomes the answer straight away.
    _result = std::move(built);
    accept();
}

QCoro::Task<std::optional<User>> UserFormDialog::show(QWidget* context, UserFormOptions options) {
    // The dialog is parented to context, and the answer is read through result(), which only
    // _onSave fills.
    co_return co_await openForAnswer(new UserFormDialog(std::move(options), context), &UserFormDialog::result);
}

}  // namespace kovalta
