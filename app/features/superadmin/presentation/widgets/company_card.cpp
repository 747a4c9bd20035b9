/*
 * Draws one company as a card: a tinted circle holding the name's first letter is painted by hand,
 * and the name, status, detail line, buttons and a status menu are laid out to its right. The
 * constructor builds the widgets once with empty text, and setCompany fills them and rebuilds the
 * menu on every call, so a card can be pointed at another company. Each button and menu action
 * passes the stored company to the matching CompanyCardActions callback. paintEvent draws nothing
 * until a company has been set.
 */
#include "features/superadmin/presentation/widgets/company_card.h"

#include "core/theme/status_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_roles.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovalta {

namespace {
// Diameter of the painted initial circle; the layout's left margin and paintEvent both depend on
// it.
constexpr int kCircle = 48;
}

// Missing email and phone are replaced by fixed text, so the line always has three parts; for
// example no email and phone 555 gives "Contacto: Sin correo • Tel: 555".
QString CompanyCard::detailLine(const Company& c) {
    return QStringLiteral("RFC: %1 • Contacto: %2 • Tel: %3")
        .arg(c.rfc(), c.emailContacto().value_or(QStringLiteral("Sin correo")),
             c.telefono().value_or(QStringLiteral("N/A")));
}

// `_actions` is stored but not owned, and the button lambdas call through it on every click, so it
// must outlive the card.
CompanyCard::CompanyCard(const CompanyCardActions* actions, QWidget* parent) : QFrame(parent), _actions(actions) {
    const auto& c = AppTheme::current().scheme();
    auto* row = new QHBoxLayout(this);
    // Left margin 16 + 48 + 14 = 78 starts the text column past the circle that paintEvent draws
    // at x 16 with width 48, leaving a 14 px gap.
    row->setContentsMargins(16 + kCircle + 14, 14, 12, 14);
    row->setSpacing(8);
    auto* column = new QVBoxLayout();
    column->setSpacing(4);
    auto* top = new QHBoxLayout();
    _name = new ElidedLabel(QString(), 1, this);
    QFont bold = _name->font();
    bold.setBold(true);
    _name->setFont(bold);
    top->addWidget(_name, 1);
    // The "statusText" role marks the label for styling; setStatusTone later picks its colour from
    // the company's status.
    _status = plainLabel(this);
    _status->setProperty("role", QStringLiteral("statusText"));
    top->addWidget(_status);
    column->addLayout(top);
    _details = new ElidedLabel(QString(), 1, this);
    setTextColor(_details, c.onSurfaceVariant);
    column->addWidget(_details);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    _edit = new QPushButton(QStringLiteral("Editar datos"), this);
    _edit->setProperty("variant", QStringLiteral("outlined"));
    _edit->setIcon(MaterialIcons::icon(QStringLiteral("edit"), c.primary, 18));
    _users = new QPushButton(this);
    _users->setProperty("variant", QStringLiteral("outlined"));
    _users->setIcon(MaterialIcons::icon(QStringLiteral("people"), c.primary, 18));
    // Both buttons get the hand cursor and are added in order, edit first, before the stretch
    // pushes them to the left.
    for (QPushButton* b : {_edit, _users}) {
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    column->addLayout(buttons);
    row->addLayout(column, 1);
    // InstantPopup opens the menu on press; the QMenu is parented to the button and stays empty
    // until setCompany adds its one action.
    _menu = new QToolButton(this);
    _menu->setToolTip(QStringLiteral("Opciones de empresa"));
    _menu->setAccessibleName(QStringLiteral("Opciones de empresa"));
    _menu->setIcon(MaterialIcons::icon(QStringLiteral("more_vert"), c.onSurfaceVariant));
    _menu->setPopupMode(QToolButton::InstantPopup);
    _menu->setProperty("role", QStringLiteral("menuButton"));
    _menu->setMenu(new QMenu(_menu));
    row->addWidget(_menu, 0, Qt::AlignTop);
    // The lambdas read `_company` at click time, so a later setCompany changes what the buttons
    // act on without reconnecting.
    connect(_edit, &QPushButton::clicked, this, [this] { _actions->edit(*_company); });
    connect(_users, &QPushButton::clicked, this, [this] { _actions->manageUsers(*_company); });
}

void CompanyCard::setCompany(const Company& company) {
    const auto& theme = AppTheme::current();
    _company = company;
    const QString& id = company.id();
    // Object names are built from the company id, so each card's widgets can be found by name when
    // several cards are shown.
    setObjectName(QStringLiteral("company_card_") + id);
    setAccessibleName(company.nombre());
    _name->setText(company.nombre());
    _name->setToolTip(plainToolTip(company.nombre()));
    const bool suspended = company.isSuspended();
    _status->setText(suspended ? QStringLiteral("Suspendido") : QStringLiteral("Activo"));
    setStatusTone(_status, suspended ? QStringLiteral("error") : QStringLiteral("success"));
    _details->setText(detailLine(company));
    _details->setToolTip(plainToolTip(detailLine(company)));
    _edit->setObjectName(QStringLiteral("edit_company_button_") + id);
    _edit->setAccessibleName(QStringLiteral("Editar datos de ") + company.nombre());
    _users->setObjectName(QStringLiteral("manage_company_users_button_") + id);
    // The button shows the active user count, for example 3 gives "Administrar usuarios (3)".
    _users->setText(QStringLiteral("Administrar usuarios (%1)").arg(company.usuariosActivos()));
    _users->setAccessibleName(_users->text() + QStringLiteral(" de ") + company.nombre());
    _menu->setObjectName(QStringLiteral("company_menu_button_") + id);
    QMenu* menu = _menu->menu();
    // Clearing first keeps repeated setCompany calls from piling up actions; the menu's own
    // actions are deleted with their connections.
    menu->clear();
    // A suspended company gets a green play icon and "Reactivar"; an active one gets an
    // error-coloured pause icon and "Suspender".
    QAction* action =
        menu->addAction(MaterialIcons::icon(suspended ? QStringLiteral("play_arrow") : QStringLiteral("pause"),
                                            suspended ? StatusColors::of(theme).success : theme.scheme().error),
                        suspended ? QStringLiteral("Reactivar") : QStringLiteral("Suspender"));
    action->setObjectName(QStringLiteral("toggle_company_status_action_") + id);
    connect(action, &QAction::triggered, this, [this] { _actions->toggleStatus(*_company); });
    // Repaints so that the circle's letter and the card's alert style follow the new company.
    update();
}

// Paints the card background, in alert style when the company is suspended, then a circle filled
// with the primary colour at 14% opacity.
void CompanyCard::paintEvent(QPaintEvent*) {
    if (!_company) return;
    const auto& theme = AppTheme::current();
    const ColorScheme& c = theme.scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCard(p, rect(), theme, {.alert = _company->isSuspended()});
    const QRect circle(16, 16, kCircle, kCircle);
    QColor tint = c.primary;
    tint.setAlphaF(0.14f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(circle);
    QFont f = font();
    f.setBold(true);
    f = sizedFont(f, TextSize::title);
    p.setFont(f);
    p.setPen(c.primary);
    // An empty name shows "E"; otherwise the first character in upper case, for example "acme"
    // gives "A".
    p.drawText(circle, Qt::AlignCenter,
               _company->nombre().isEmpty() ? QStringLiteral("E") : _company->nombre().left(1).toUpper());
}

}  // namespace kovalta
