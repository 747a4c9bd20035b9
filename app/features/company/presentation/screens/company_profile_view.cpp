/*
 * Shows and edits the signed-in administrator's company, with a deductibility rules card below it.
 * A stacked widget switches between the loading, failed and form pages. _render maps the state
 * fields (_isLoading, _company, _errorMessage, _successMessage, _isSaving) onto the pages, banners
 * and save button; refresh and save only change that state and then call _render. Both are
 * coroutines guarded by a QPointer, because the view can be destroyed while a request is pending.
 * A successful load also reloads the rules card.
 */
#include "features/company/presentation/screens/company_profile_view.h"

#include "core/common/errors.h"
#include "core/common/text_formatters.h"
#include "core/theme/app_theme.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/state_pages.h"
#include "features/company/data/repositories/company_repository.h"
#include "features/company/presentation/widgets/company_card_parts.h"
#include "features/company/presentation/widgets/deductibility_rules_card.h"
#include "records/company_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kovalta {

namespace {
// These values are used as stack indices, so the pages must be added in this order: the loading
// page from newStatePages first, then the failed page, then the scroll page.
enum Page { Loading, Failed, Form };

// Turns an empty optional field into no value, so a blank phone or e-mail is passed on as absent
// rather than as an empty string.
std::optional<QString> absentWhenEmpty(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace

QString CompanyProfileView::nameError(const QString& name) {
    return name.trimmed().isEmpty() ? QStringLiteral("El nombre de la empresa es obligatorio.") : QString();
}

QString CompanyProfileView::rfcError(const QString& rfc) {
    // A blank RFC gets the required message; otherwise rfcLengthError decides.
    return rfc.trimmed().isEmpty() ? QStringLiteral("El RFC es obligatorio.") : rfcLengthError(rfc);
}

CompanyProfileView::CompanyProfileView(CompanyRepository* companyRepository, QWidget* parent)
    : QWidget(parent), _companyRepository(companyRepository) {
    setObjectName(QStringLiteral("company_profile_view"));
    _pages = newStatePages(this);

    auto* failed = new QWidget(_pages);
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->addStretch();
    _loadError = plainLabel(failed);
    _loadError->setObjectName(QStringLiteral("company_profile_load_error"));
    _loadError->setWordWrap(true);
    _loadError->setAlignment(Qt::AlignCenter);
    failedColumn->addWidget(_loadError);
    auto* retry = new QPushButton(QStringLiteral("Reintentar"), failed);
    retry->setObjectName(QStringLiteral("company_profile_retry_button"));
    retry->setProperty("variant", QStringLiteral("filled"));
    connect(retry, &QPushButton::clicked, this, [this] { refresh(); });
    failedColumn->addWidget(retry, 0, Qt::AlignCenter);
    failedColumn->addStretch();
    _pages->addWidget(failed);

    auto* scroll = new QScrollArea(_pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setProperty("role", QStringLiteral("plain"));
    auto* page = new QWidget(scroll);
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(24, 24, 24, 24);
    auto* cards = new QVBoxLayout();
    cards->setSpacing(24);
    cards->addWidget(_buildCard());
    // The rules card gets the same repository and width limit but loads its own data; refresh
    // tells it when to reload.
    _rules = new DeductibilityRulesCard(_companyRepository, kMaxCardWidth, page);
    cards->addWidget(_rules);
    cards->addStretch();
    centre->addStretch();
    centre->addLayout(cards, 1);
    centre->addStretch();
    scroll->setWidget(page);
    _pages->addWidget(scroll);

    // _isLoading starts true, so the first render shows the loading page until refresh completes.
    _render();
    refresh();
}

QWidget* CompanyProfileView::_buildCard() {
    const auto& c = AppTheme::current().scheme();
    QVBoxLayout* column = nullptr;
    auto* card = newCompanyCard(QStringLiteral("company_profile_card"), kMaxCardWidth, this, &column);
    addCardHeading(column, card, QStringLiteral("business"), QStringLiteral("Perfil de la empresa"),
                   QStringLiteral("Actualiza la información general que identifica a tu empresa."));

    _errorBanner = newMessageBanner(QStringLiteral("error"), QStringLiteral("company_profile_error_banner"), card);
    _successBanner =
        newMessageBanner(QStringLiteral("success"), QStringLiteral("company_profile_success_banner"), card);
    column->addWidget(_errorBanner);
    column->addWidget(_successBanner);

    auto field = [&](const QString& name) {
        auto* f = new QLineEdit(card);
        f->setObjectName(name);
        return f;
    };
    _name = field(QStringLiteral("company_name_field"));
    _rfc = field(QStringLiteral("company_rfc_field"));
    _rfc->setValidator(new UpperCaseTextFormatter(_rfc));
    _phone = field(QStringLiteral("company_phone_field"));
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _email = field(QStringLiteral("company_contact_email_field"));
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    _nameError = addLabelledField(column, QStringLiteral("Nombre / Razón social *"), _name);
    _rfcError = addLabelledField(column, QStringLiteral("RFC fiscal *"), _rfc);
    addLabelledField(column, QStringLiteral("Teléfono"), _phone);
    _emailError = addLabelledField(column, QStringLiteral("Correo de contacto"), _email);

    auto* actions = new QHBoxLayout();
    actions->addStretch();
    _saving = new ProgressRing(18, card);
    _saving->hide();
    actions->addWidget(_saving);
    _save = new QPushButton(QStringLiteral("Guardar cambios"), card);
    _save->setObjectName(QStringLiteral("save_company_profile_button"));
    _save->setProperty("variant", QStringLiteral("filled"));
    _save->setIcon(MaterialIcons::icon(QStringLiteral("save"), c.onPrimary, 18));
    _save->setCursor(Qt::PointingHandCursor);
    connect(_save, &QPushButton::clicked, this, [this] { save(); });
    // Pressing Enter in any field clicks save, with all of save's guards.
    for (QLineEdit* f : {_name, _rfc, _phone, _email})
        connect(f, &QLineEdit::returnPressed, _save, &QPushButton::click);
    actions->addWidget(_save);
    column->addLayout(actions);
    return card;
}

void CompanyProfileView::_fill() {
    _name->setText(_company->nombre());
    _rfc->setText(_company->rfc());
    _phone->setText(_company->telefono().value_or(QString()));
    _email->setText(_company->emailContacto().value_or(QString()));
}

void CompanyProfileView::_render() {
    if (_isLoading) {
        _pages->setCurrentIndex(Loading);
    } else if (!_company) {
        // A failed first load shows the failed page with the error, or a default message. A failed
        // reload after an earlier success keeps the form and shows the error in the banner
        // instead, because _company is still set.
        _loadError->setText(_errorMessage.value_or(QStringLiteral("No se pudieron cargar los datos de empresa.")));
        _pages->setCurrentIndex(Failed);
    } else {
        _pages->setCurrentIndex(Form);
    }
    _errorBanner->setText(_errorMessage.value_or(QString()));
    // Hidden when there is no company, since the failed page already shows the same text.
    _errorBanner->setVisible(_errorMessage.has_value() && _company);
    _successBanner->setText(_successMessage.value_or(QString()));
    _successBanner->setVisible(_successMessage.has_value());
    _save->setEnabled(!_isSaving);
    _saving->setVisible(_isSaving);
}

QCoro::Task<> CompanyProfileView::refresh() {
    QPointer self(this);
    _isLoading = true;
    // Clearing the error first means a retry starts without a stale message.
    _errorMessage.reset();
    _render();
    std::optional<Company> loaded;
    try {
        loaded = co_await _companyRepository->getMyCompany();
    } catch (const AppError& e) {
        // Errors of the app's own type keep their message; other exceptions go through errorText.
        // The view may already be gone here, so nothing is written unless self is still alive.
        if (self) _errorMessage = e.message();
    } catch (const std::exception& e) {
        if (self) _errorMessage = errorText(e);
    }
    if (!self) co_return;
    if (loaded) {
        _company = loaded;
        _fill();
        // The rules card reloads only after a successful company load.
        _rules->refresh();
    }
    _isLoading = false;
    _render();
}

bool CompanyProfileView::_validate() {
    // All three checks run, so every field shows its message at once rather than only the first
    // failing one.
    const QString errors[] = {nameError(_name->text()), rfcError(_rfc->text()), contactEmailError(_email->text())};
    setFieldError(_nameError, errors[0]);
    setFieldError(_rfcError, errors[1]);
    setFieldError(_emailError, errors[2]);
    return errors[0].isEmpty() && errors[1].isEmpty() && errors[2].isEmpty();
}

QCoro::Task<> CompanyProfileView::save() {
    // A save already in progress, or invalid input, returns at once, before any state changes and
    // without sending a request.
    if (_isSaving || !_validate()) co_return;
    QPointer self(this);
    _isSaving = true;
    _errorMessage.reset();
    _successMessage.reset();
    _render();
    const QString name = _name->text().trimmed();
    // Input is normalised before sending: values are trimmed, the RFC is upper-cased, the e-mail
    // is lower-cased, and a blank phone or e-mail becomes no value.
    const QString rfc = _rfc->text().trimmed().toUpper();
    const std::optional<QString> phone = absentWhenEmpty(_phone->text().trimmed());
    const std::optional<QString> email = absentWhenEmpty(_email->text().trimmed().toLower());
    std::optional<Company> saved;
    std::optional<QString> failure;
    try {
        saved = co_await _companyRepository->updateMyCompany(name, rfc, phone, email);
    } catch (const AppError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self) co_return;
    _isSaving = false;
    if (saved) {
        _company = saved;
        // On success the fields are refilled with what the server returned. On failure they keep
        // what was typed, and _company stays the last loaded one.
        _fill();
        _successMessage = QStringLiteral("Los datos de la empresa se actualizaron.");
    } else {
        _errorMessage = failure;
    }
    _render();
}

}  // namespace kovalta
