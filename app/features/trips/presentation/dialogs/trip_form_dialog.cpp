/*
 * A form that creates or edits a trip. The constructor builds the fields, then fills them from
 * tripToEdit or from defaults and picks an assignee. The date buttons start picker coroutines that
 * update _startDate and _endDate. _onSave runs _runFieldChecks, builds TripFields, makes a Trip
 * with Trip::create, awaits options.save through runSave when it is given, then stores _result and
 * accepts. The static show collects the result when the dialog accepts.
 */
#include "features/trips/presentation/dialogs/trip_form_dialog.h"

#include "core/common/dates.h"
#include "core/common/errors.h"
#include "core/common/money.h"
#include "core/common/uuid.h"
#include "core/platform/platform.h"
#include "core/theme/app_theme.h"
#include "core/widgets/date_picker_dialog.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/snack_bar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace kovalta {

namespace {
// These bounds limit both date pickers. The end picker's lower bound is the start date instead.
const QDate kFirstDate(2000, 1, 1);
const QDate kLastDate(2100, 1, 1);

// Text that is empty once trimmed becomes nothing, so the optional trip fields stay unset rather
// than holding blanks.
std::optional<QString> trimmedOrNone(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}
}  // namespace

std::optional<double> TripFormDialog::parseBudget(const QString& text) {
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$)"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    // A value that overflows, such as "1e400", fails here even though it matches the pattern.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

TripFormDialog::TripFormDialog(TripFormOptions options, QWidget* parent)
    : FormDialog(options.tripToEdit ? QStringLiteral("Editar viaje") : QStringLiteral("Nuevo viaje"),
                 options.tripToEdit ? QStringLiteral("edit") : QStringLiteral("flight_takeoff"),
                 AppTheme::current().scheme().primary, 480, parent),
      _options(std::move(options)), _newId(_options.tripToEdit ? QString() : newUuidV4()) {
    setObjectName(QStringLiteral("trip_form_dialog"));
    const auto& edited = _options.tripToEdit;
    auto* column = content();

    _name = new QLineEdit;
    _name->setObjectName(QStringLiteral("trip_name_field"));
    _name->setPlaceholderText(QStringLiteral("Ej. Instalación de equipo en planta / Visita a cliente"));
    addFieldIcon(_name, QStringLiteral("flight"), QStringLiteral("Viaje"));
    _nameError = addLabelledField(column, QStringLiteral("Nombre del viaje *"), _name);

    auto* places = new QHBoxLayout();
    places->setSpacing(12);
    auto* originColumn = new QVBoxLayout();
    auto* destinationColumn = new QVBoxLayout();
    _origin = new QLineEdit;
    _origin->setObjectName(QStringLiteral("trip_origin_field"));
    _origin->setPlaceholderText(QStringLiteral("Ej. MÉXICO"));
    addLabelledField(originColumn, QStringLiteral("Origen"), _origin);
    _destination = new QLineEdit;
    _destination->setObjectName(QStringLiteral("trip_destination_field"));
    _destination->setPlaceholderText(QStringLiteral("Ej. MOROLEON"));
    addLabelledField(destinationColumn, QStringLiteral("Destino"), _destination);
    places->addLayout(originColumn, 1);
    places->addLayout(destinationColumn, 1);
    column->addLayout(places);

    // The assignee field appears only when creating, with assignment allowed and at least one user
    // listed. Later code checks _assignee for null and skips the field when it is absent.
    if (_showsAssignee()) {
        _assignee = new QComboBox;
        _assignee->setObjectName(QStringLiteral("trip_assignee_dropdown"));
        const QColor iconColor = AppTheme::current().scheme().onSurfaceVariant;
        for (const User& user : _options.assignableUsers)
            _assignee->addItem(MaterialIcons::icon(QStringLiteral("person"), iconColor, 18), user.nombre(), user.id());
        _assigneeError = addLabelledField(column, QStringLiteral("Colaborador *"), _assignee);
    }

    _budget = new QLineEdit;
    _budget->setObjectName(QStringLiteral("trip_budget_field"));
    _budget->setPlaceholderText(QStringLiteral("0.00"));
    // This is only a hint to the input method; parseBudget does the real check.
    _budget->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    addFieldIcon(_budget, QStringLiteral("attach_money"), QStringLiteral("Pesos"));
    _budgetError = addLabelledField(column, QStringLiteral("Presupuesto asignado (MXN) *"), _budget);

    auto* dates = new QHBoxLayout();
    dates->setSpacing(12);
    _startButton = _dateButton(QStringLiteral("trip_start_date_button"), QStringLiteral("calendar_today"));
    _endButton = _dateButton(QStringLiteral("trip_end_date_button"), QStringLiteral("event_available"));
    // Each lambda starts the picker coroutine and does not keep the returned task.
    connect(_startButton, &QPushButton::clicked, this, [this] { _pickStartDate(); });
    connect(_endButton, &QPushButton::clicked, this, [this] { _pickEndDate(); });
    dates->addWidget(_startButton, 1);
    dates->addWidget(_endButton, 1);
    column->addLayout(dates);

    // The tax caps differ abroad, and a trip near the workplace deducts nothing.
    auto* scope = new QHBoxLayout();
    scope->setSpacing(16);
    auto* scopeLabel = new QLabel(QStringLiteral("Destino:"));
    auto* domestic = new QRadioButton(TripAmbito(TripAmbito::nacional).label());
    domestic->setObjectName(QStringLiteral("trip_ambito_nacional"));
    _abroad = new QRadioButton(TripAmbito(TripAmbito::extranjero).label());
    _abroad->setObjectName(QStringLiteral("trip_ambito_extranjero"));
    // Parenting the group to the dialog makes the two radio buttons exclusive.
    auto* scopeGroup = new QButtonGroup(this);
    scopeGroup->addButton(domestic);
    scopeGroup->addButton(_abroad);
    scope->addWidget(scopeLabel);
    scope->addWidget(domestic);
    scope->addWidget(_abroad);
    scope->addStretch(1);
    column->addLayout(scope);
    _near = new QCheckBox(QStringLiteral("Dentro de 50 km del establecimiento"));
    _near->setObjectName(QStringLiteral("trip_dentro_50km_checkbox"));
    column->addWidget(_near);

    _notes = new QPlainTextEdit;
    _notes->setObjectName(QStringLiteral("trip_notes_field"));
    _notes->setPlaceholderText(QStringLiteral("350 KM POR TRAYECTO / Propósito del viaje, etc."));
    _notes->setTabChangesFocus(true);
    addLabelledField(column, QStringLiteral("Notas / Observaciones (opcional)"), _notes, 3);
    column->addStretch(1);

    auto* cancel =
        addButton(QStringLiteral("Cancelar"), QStringLiteral("text"), QStringLiteral("trip_form_cancel_button"));
    auto* save = addButton(edited ? QStringLiteral("Guardar cambios") : QStringLiteral("Crear viaje"),
                           QStringLiteral("filled"), QStringLiteral("trip_form_save_button"), QStringLiteral("check"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this] { _onSave(); });
    setSaveButtons(save, cancel);

    // Initial values.
    if (edited) {
        _name->setText(edited->nombre());
        _origin->setText(edited->origen().value_or(QString()));
        _destination->setText(edited->destino().value_or(QString()));
        _notes->setPlainText(edited->notas().value_or(QString()));
        // Shown with exactly two decimals, for example 1500 becomes "1500.00".
        _budget->setText(QString::number(edited->presupuestoAsignado(), 'f', 2));
        _startDate = edited->fechaInicio().date();
        _endDate = edited->fechaFin().date();
        _near->setChecked(edited->dentro50km());
    } else {
        _startDate = platform::now().date();
        // 259200 seconds is 3 days, so a new trip starts today and ends three days later.
        _endDate = platform::now().addSecs(259200).date();
    }
    const auto listed = [this](const QString& id) {
        return std::any_of(_options.assignableUsers.cbegin(), _options.assignableUsers.cend(),
                           [&](const User& u) { return u.id() == id; });
    };
    // The choice goes in this order: the edited trip's owner if listed, then options.usuarioId if
    // listed, then the first assignable user, otherwise none. For example, an owner missing from
    // the list falls through to the next rule.
    if (edited && listed(edited->usuarioId()))
        _selectedUserId = edited->usuarioId();
    else if (listed(_options.usuarioId))
        _selectedUserId = _options.usuarioId;
    else if (!_options.assignableUsers.isEmpty())
        _selectedUserId = _options.assignableUsers.first().id();
    if (_assignee) {
        // Index -1 leaves the field empty. With no selected user, _runFieldChecks then reports the
        // collaborator error.
        _assignee->setCurrentIndex(_selectedUserId ? _assignee->findData(*_selectedUserId) : -1);
        connect(_assignee, &QComboBox::currentIndexChanged, this, [this](int index) {
            // An index of -1 clears the selection, so the check fails again.
            _selectedUserId = index >= 0 ? std::optional<QString>(_assignee->itemData(index).toString()) : std::nullopt;
        });
    }
    (edited && edited->ambito() == TripAmbito::extranjero ? _abroad : domestic)->setChecked(true);
    _updateDateButtons();
    resize(540, 720);
    _name->setFocus();
}

bool TripFormDialog::_showsAssignee() const {
    return !isEditMode() && _options.allowAssignment && !_options.assignableUsers.isEmpty();
}

QPushButton* TripFormDialog::_dateButton(const QString& name, const QString& icon) {
    auto* button = new QPushButton;
    button->setObjectName(name);
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setProperty("role", QStringLiteral("dateButton"));
    button->setIcon(MaterialIcons::icon(icon, AppTheme::current().scheme().primary, 20));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void TripFormDialog::_updateDateButtons() {
    _startButton->setText(QStringLiteral("Inicio\n") + formatDate(_startDate));
    _endButton->setText(QStringLiteral("Fin\n") + formatDate(_endDate));
}

QCoro::Task<> TripFormDialog::_pickStartDate() {
    // The guard covers the dialog being destroyed while the picker is open. Picking the same date
    // does nothing.
    QPointer self(this);
    const auto picked = co_await DatePickerDialog::show(this, QStringLiteral("Seleccionar fecha de inicio"), _startDate,
                                                        kFirstDate, kLastDate);
    if (!self || !picked || *picked == _startDate) co_return;
    _startDate = *picked;
    // Moving the start past the end drags the end along. For example, start 10 and end 12, then
    // picking start 15 gives end 15.
    if (_endDate < _startDate) _endDate = _startDate;
    _updateDateButtons();
}

QCoro::Task<> TripFormDialog::_pickEndDate() {
    QPointer self(this);
    // The end picker opens no earlier than the start and cannot go below it, so an end date before
    // the start cannot be picked here.
    const QDate initial = _endDate < _startDate ? _startDate : _endDate;
    const auto picked = co_await DatePickerDialog::show(this, QStringLiteral("Seleccionar fecha de fin"), initial,
                                                        _startDate, kLastDate);
    if (!self || !picked || *picked == _endDate) co_return;
    _endDate = *picked;
    _updateDateButtons();
}

bool TripFormDialog::_runFieldChecks() {
    QWidget* firstBad = nullptr;
    // Every field's message is set, but only the first failing field takes focus, in the order
    // name, assignee, budget.
    auto check = [&](QLabel* message, QWidget* field, const QString& error) {
        setFieldError(message, error);
        if (!error.isEmpty() && !firstBad) firstBad = field;
    };
    check(_nameError, _name,
          _name->text().trimmed().isEmpty() ? QStringLiteral("El nombre del viaje es obligatorio.") : QString());
    if (_assignee)
        check(_assigneeError, _assignee, _selectedUserId ? QString() : QStringLiteral("Seleccione un colaborador."));
    QString budgetError;
    const QString budget = _budget->text().trimmed();
    // The first failing rule wins. "" is required, "abc" is invalid, "-5" is negative, and an
    // amount above kLargestAmount is too large.
    if (budget.isEmpty())
        budgetError = QStringLiteral("El presupuesto es obligatorio.");
    else if (const auto value = parseBudget(budget); !value)
        budgetError = QStringLiteral("Ingrese un número válido.");
    else if (*value < 0)
        budgetError = QStringLiteral("El presupuesto no puede ser negativo.");
    else if (*value > kLargestAmount)
        budgetError = tooLargeAmountMessage(QStringLiteral("El presupuesto"));
    check(_budgetError, _budget, budgetError);
    if (firstBad) firstBad->setFocus();
    return firstBad == nullptr;
}

QCoro::Task<> TripFormDialog::_onSave() {
    // Returns while isSaving() is true, so a second press during the awaited save does not start
    // another one.
    if (isSaving() || !_runFieldChecks()) co_return;
    // The budget is parsed again to get the value. Because the text is trimmed inside parseBudget,
    // this matches what the field check accepted.
    const auto budget = parseBudget(_budget->text());
    if (!budget || *budget < 0) {
        SnackBar::show(
            this, QStringLiteral("El presupuesto asignado debe ser un número decimal válido mayor o igual a cero."));
        co_return;
    }
    if (_endDate < _startDate) {
        SnackBar::show(this, QStringLiteral("La fecha de fin no puede ser anterior a la fecha de inicio."));
        co_return;
    }
    const QDateTime now = platform::now();
    const auto& edited = _options.tripToEdit;
    TripFields f;
    f.id = edited ? edited->id() : _newId;
    f.nombre = _name->text().trimmed();
    f.presupuestoAsignado = *budget;
    // Both dates are stored as the start of their local day.
    f.fechaInicio = _startDate.startOfDay();
    f.fechaFin = _endDate.startOfDay();
    f.origen = trimmedOrNone(_origin->text());
    f.destino = trimmedOrNone(_destination->text());
    f.notas = trimmedOrNone(_notes->toPlainText());
    f.ambito = _abroad->isChecked() ? TripAmbito::extranjero : TripAmbito::nacional;
    f.dentro50km = _near->isChecked();
    if (edited) {
        f.usuarioId = edited->usuarioId();
    } else {
        // When assignment is off, the caller's usuarioId is used. An empty or missing owner falls
        // back to "admin-default".
        const std::optional<QString> owner =
            _options.allowAssignment ? _selectedUserId : std::optional(_options.usuarioId);
        f.usuarioId = owner && !owner->isEmpty() ? *owner : QStringLiteral("admin-default");
    }
    // A new trip starts as activo. An edit keeps the trip's status along with its close,
    // reopening, code and company fields.
    f.estatus = edited ? edited->estatus() : TripStatus(TripStatus::activo);
    if (edited) {
        f.cerradoAt = edited->cerradoAt();
        f.motivoReapertura = edited->motivoReapertura();
        f.codigo = edited->codigo();
        f.empresaId = edited->empresaId();
    }
    f.createdAt = edited ? edited->createdAt() : now;
    f.updatedAt = now;
    std::optional<Trip> built;
    try {
        // A rule broken inside Trip::create shows its message in a snack bar and leaves the dialog
        // open with its values.
        built = Trip::create(std::move(f));
    } catch (const AppError& e) {
        SnackBar::show(this, e.toString());
        co_return;
    }
    if (_options.save) {
        QPointer self(this);
        // On an empty result, or if the dialog was destroyed, the dialog returns without
        // accepting. The saved trip that comes back replaces the one built here.
        built = co_await runSave(_options.save(*built), edited ? QStringLiteral("Error al actualizar el viaje: ")
                                                               : QStringLiteral("Error al guardar el viaje: "));
        if (!self || !built) co_return;
    }
    _result = std::move(built);
    accept();
}

QCoro::Task<std::optional<Trip>> TripFormDialog::show(QWidget* context, TripFormOptions options) {
    auto* dialog = new TripFormDialog(std::move(options), context);
    std::optional<Trip> result;
    // The result is read when the dialog accepts, while the dialog certainly exists. A cancel
    // returns nothing.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, &result] { result = dialog->result(); });
    const int outcome = co_await openAndWait(dialog);
    if (outcome != QDialog::Accepted) co_return std::nullopt;
    co_return result;
}

}  // namespace kovalta
