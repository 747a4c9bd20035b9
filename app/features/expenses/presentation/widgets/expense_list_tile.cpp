/*
 * A clickable card for one expense in a list: supplier, amount, category and date chips, an
 * optional description, file and sync badges, fiscal chips, a refusal box, and the receipts, edit
 * and delete actions. The constructor builds every part once from the tile's own copy of the
 * expense and the shared ExpenseTileContext. It then lays the parts out as a wide row or, when
 * compact, as a stacked column. Clicking the card, pressing Enter or using the attach button opens
 * the receipt details dialog. File badges first try to open the stored file and fall back to that
 * dialog. Handlers from the context are called with the tile's copy of the expense.
 */
#include "features/expenses/presentation/widgets/expense_list_tile.h"

#include "core/common/dates.h"
#include "core/common/money.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "core/widgets/badge.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/text_style.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "features/expenses/domain/services/receipt_trust.h"
#include "features/expenses/presentation/dialogs/receipt_details_dialog.h"
#include "features/expenses/presentation/dialogs/receipt_photo_viewer_dialog.h"
#include "features/expenses/presentation/widgets/change_state_widgets.h"
#include "features/expenses/presentation/widgets/fiscal_chips.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovalta {

namespace {
// Counts a path or text only when it is present and not blank, so "  " is treated like none.
bool linked(const std::optional<QString>& path) { return path && !path->trimmed().isEmpty(); }

QToolButton* actionButton(const QString& name, const QString& icon, const QColor& color, const QString& tip,
                          QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(MaterialIcons::icon(icon, color, 20));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}
}  // namespace

// Matching ignores case, so "Hospedaje" and "HOSPEDAJE" both give "hotel". Any other category,
// including ones outside the catalogue, gets the generic receipt icon.
QString ExpenseListTile::_getCategoryIcon(const QString& category) {
    const QString key = category.toLower();
    if (key == u"hospedaje") return QStringLiteral("hotel");
    if (key == u"alimentos") return QStringLiteral("restaurant");
    if (key == u"transporte") return QStringLiteral("directions_car");
    if (key == u"combustible") return QStringLiteral("local_gas_station");
    return QStringLiteral("receipt");
}

ExpenseListTile::ExpenseListTile(Expense expense, std::function<void()> onEdit, std::function<void()> onDelete,
                                 const ExpenseTileContext& context, QWidget* parent)
    : QAbstractButton(parent), _expense(std::move(expense)), _onEdit(std::move(onEdit)), _onDelete(std::move(onDelete)),
      _context(context) {
    setObjectName(QStringLiteral("expense_tile_") + _expense.id());
    // Looked up once by expense id. The same refusals map also decides the badge in _buildBadges.
    const auto refusal = _context.refusals.constFind(_expense.id());
    const bool refused = refusal != _context.refusals.constEnd();
    setAccessibleName(_expense.proveedor());
    // Screen readers hear the amount, followed by the refused title when the server refused a
    // change.
    setAccessibleDescription(refused ? formatMoneyMxn(_expense.monto()) + QStringLiteral(". ") + kRefusedChangeTitle
                                     : formatMoneyMxn(_expense.monto()));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A click anywhere on the card opens the receipt details. The returned task is not awaited.
    connect(this, &QAbstractButton::clicked, this, [this] { _openReceiptDetails(); });

    auto* supplier = new ElidedLabel(_expense.proveedor(), 1, this);
    setTextStyle(supplier, TextSize::body, QFont::Bold);
    auto* amount = plainLabel(formatMoneyMxn(_expense.monto()), this);
    amount->setObjectName(QStringLiteral("expense_amount"));
    setTextStyle(amount, TextSize::subtitle, QFont::Bold);
    const bool hasDescription = linked(_expense.descripcion());
    ElidedLabel* description = nullptr;
    if (hasDescription) {
        // A compact tile lets the description wrap to two lines; a wide tile keeps it to one.
        description = new ElidedLabel(_expense.descripcion()->trimmed(), _context.compact ? 2 : 1, this);
        description->setProperty("role", QStringLiteral("muted"));
        setTextColor(description, AppTheme::current().scheme().onSurfaceVariant);
    }
    QWidget* badges = _buildBadges();
    QWidget* fiscal = _buildFiscalChips();
    QWidget* refusalBox = nullptr;
    if (refused) {
        // Retry and discard are wrapped only when the context supplies them. Otherwise they stay
        // empty, so RefusedChangeBox shows that button disabled. The lambdas capture the tile and
        // pass its own expense.
        const auto retry = _context.onRetryRefused
                               ? std::function<void()>([this] { _context.onRetryRefused(_expense); })
                               : std::function<void()>();
        const auto discard = _context.onDiscardRefused
                                 ? std::function<void()>([this] { _context.onDiscardRefused(_expense); })
                                 : std::function<void()>();
        refusalBox = new RefusedChangeBox(_expense.id(), *refusal, retry, discard, this);
    }

    // Wide layout: the icon, a stretching middle column, and a right column holding the amount
    // over the actions. The early return keeps the compact layout from also being built. Each
    // optional part is added only when it was created.
    if (!_context.compact) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 12, 14);
        row->setSpacing(14);
        row->addWidget(_buildIcon(), 0, Qt::AlignTop);
        auto* middle = new QVBoxLayout;
        middle->setSpacing(6);
        middle->addWidget(supplier);
        middle->addWidget(_buildChips());
        if (description) middle->addWidget(description);
        if (badges) middle->addWidget(badges);
        if (fiscal) middle->addWidget(fiscal);
        if (refusalBox) middle->addWidget(refusalBox);
        row->addLayout(middle, 1);
        auto* right = new QVBoxLayout;
        right->setSpacing(4);
        right->addWidget(amount, 0, Qt::AlignRight);
        right->addWidget(_buildActions(), 0, Qt::AlignRight);
        right->addStretch();
        row->addLayout(right);
        return;
    }
    // Compact layout: the icon, heading and amount in one top row, the optional parts under it,
    // then a divider and the actions aligned right.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 10, 8);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(_buildIcon(), 0, Qt::AlignTop);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(supplier);
    heading->addWidget(_buildChips());
    top->addLayout(heading, 1);
    top->addWidget(amount, 0, Qt::AlignTop);
    column->addLayout(top);
    if (description) column->addWidget(description);
    if (badges) column->addWidget(badges);
    if (fiscal) column->addWidget(fiscal);
    if (refusalBox) column->addWidget(refusalBox);
    auto* divider = new QFrame(this);
    divider->setProperty("role", QStringLiteral("divider"));
    column->addWidget(divider);
    column->addWidget(_buildActions(), 0, Qt::AlignRight);
}

QWidget* ExpenseListTile::_buildIcon() { return iconBadge(_getCategoryIcon(_expense.categoria()), 44, 24, this); }

QWidget* ExpenseListTile::_buildChips() {
    const auto& theme = AppTheme::current();
    const auto& c = theme.scheme();
    auto* chips = new QWidget(this);
    auto* flow = new FlowLayout(chips, 6, 4);
    // The category chip is always shown; the subcategory chip only when it is not blank.
    flow->addWidget(new Badge(_expense.categoria(), {}, c.onSecondaryContainer, c.secondaryContainer, chips));
    if (linked(_expense.subcategoria()))
        flow->addWidget(
            new Badge(_expense.subcategoria()->trimmed(), {}, c.onSurfaceVariant, c.surfaceContainerHigh, chips));
    auto* date = plainLabel(formatDate(_expense.fecha()), chips);
    date->setObjectName(QStringLiteral("expense_date"));
    date->setProperty("role", QStringLiteral("muted"));
    flow->addWidget(date);
    // A deductibility chip appears only when the context has deductibility data, it has an entry
    // for this id, and the expense is not fully deductible. Zero deductible cents give "No
    // deducible" in the error colour; anything else gives "Parcialmente deducible" in the warning
    // colour.
    if (const ExpenseDeductibility* d = _context.deductibility ? _context.deductibility->of(_expense.id()) : nullptr;
        d && !d->isFullyDeductible()) {
        const StatusColors colors = StatusColors::of(theme);
        const bool none = d->deducibleCents == 0;
        auto* chip = Badge::tinted(none ? QStringLiteral("No deducible") : QStringLiteral("Parcialmente deducible"),
                                   none ? QStringLiteral("money_off") : QStringLiteral("error_outline"),
                                   none ? c.error : colors.warning, chips);
        chip->setObjectName(QStringLiteral("expense_deductibility_chip_") + _expense.id());
        // The reasons, one per line, become both the tooltip and the accessible description.
        chip->setToolTip(d->motivos.join(u'\n'));
        chip->setAccessibleDescription(chip->toolTip());
        flow->addWidget(chip);
    }
    return chips;
}

QWidget* ExpenseListTile::_buildBadges() {
    // Returns null when no badge would be shown, so the layouts skip the row entirely.
    const bool any = linked(_expense.rutaArchivoPdf()) || linked(_expense.rutaArchivoXml()) ||
                     linked(_expense.rutaArchivoFoto()) || _expense.isPendingSync() ||
                     _context.refusals.contains(_expense.id());
    if (!any) return nullptr;
    const auto& theme = AppTheme::current();
    const StatusColors colors = StatusColors::of(theme);
    auto* badges = new QWidget(this);
    badges->setObjectName(QStringLiteral("expense_badges"));
    auto* flow = new FlowLayout(badges, 6, 4);
    if (linked(_expense.rutaArchivoPdf()))
        flow->addWidget(_buildFileBadge(QStringLiteral("PDF"), _expense.rutaArchivoPdf(), QStringLiteral(".pdf"),
                                        QStringLiteral("picture_as_pdf"), colors.pdfRed));
    if (linked(_expense.rutaArchivoXml()))
        flow->addWidget(_buildFileBadge(QStringLiteral("XML"), _expense.rutaArchivoXml(), QStringLiteral(".xml"),
                                        QStringLiteral("code"), colors.teal));
    if (linked(_expense.rutaArchivoFoto())) {
        auto* photo = new Badge({}, QStringLiteral("photo_camera"), colors.blue, StatusColors::tint(colors.blue, theme),
                                badges, true);
        photo->setObjectName(QStringLiteral("expense_photo_badge"));
        photo->setToolTip(QStringLiteral("Ver fotografía de evidencia"));
        photo->setAccessibleName(photo->toolTip());
        connect(photo, &QAbstractButton::clicked, this, [this] { _openPhoto(); });
        flow->addWidget(photo);
    }
    // A refusal takes precedence over pending sync: a change that is both shows only the refused
    // badge.
    if (const auto refusal = _context.refusals.constFind(_expense.id()); refusal != _context.refusals.constEnd())
        flow->addWidget(newRefusedBadge(_expense.id(), *refusal, badges));
    else if (_expense.isPendingSync())
        flow->addWidget(newPendingSyncBadge(_expense.id(), badges));
    return badges;
}

QWidget* ExpenseListTile::_buildFiscalChips() {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("expense_fiscal_chips"));
    auto* flow = new FlowLayout(row, 6, 4);
    // Either chip builder may return null. If neither gives a chip, the empty row is deleted and
    // null returned.
    for (Badge* chip : {satStatusChip(_expense, row), efosChip(_expense, row)})
        if (chip) flow->addWidget(chip);
    if (flow->count() > 0) return row;
    delete row;
    return nullptr;
}

QWidget* ExpenseListTile::_buildFileBadge(const QString& label, const std::optional<QString>& path,
                                          const QString& extension, const QString& iconName, const QColor& typeColor) {
    const auto& theme = AppTheme::current();
    const StatusColors colors = StatusColors::of(theme);
    const ReceiptFileInfo info = ReceiptOpener::inspect(_context.opener, path, extension);
    // The inspected status decides the look. A local file that is not found gets the amber
    // "(faltante)" warning, and an available one gets its type colour. Anything else, such as a
    // file on the owner's computer, is neutral grey. A cloud file is never marked missing.
    const bool missing = !info.isCloud() && info.status() == ReceiptFileStatus::notFound;
    const bool available = info.status() == ReceiptFileStatus::available;
    const bool elsewhere = info.status() == ReceiptFileStatus::onOwnersComputer;
    Badge* badge;
    if (missing)
        badge = new Badge(label + QStringLiteral(" (faltante)"), QStringLiteral("warning"), colors.amberText,
                          colors.amberBackground, this, true);
    else if (available)
        badge = new Badge(label, iconName, typeColor, StatusColors::tint(typeColor, theme), this, true);
    else
        badge = new Badge(label, iconName, theme.scheme().onSurfaceVariant, theme.scheme().surfaceContainerHigh, this,
                          true);
    badge->setObjectName(QStringLiteral("receipt_badge_%1_%2").arg(label.toLower(), _expense.id()));
    // The tooltip follows the same cases in order: missing, on the owner's computer, cloud, then
    // local.
    badge->setToolTip(missing          ? QStringLiteral("Archivo %1 no encontrado: abrir comprobantes").arg(label)
                      : elsewhere      ? kOwnersComputerNotice
                      : info.isCloud() ? QStringLiteral("Abrir %1 del servidor").arg(label)
                                       : QStringLiteral("Abrir %1").arg(label));
    badge->setAccessibleName(badge->text());
    badge->setAccessibleDescription(badge->toolTip());
    connect(badge, &QAbstractButton::clicked, this,
            [this, stored = path.value_or(QString()), info] { _openFileOrDetails(stored, info); });
    return badge;
}

QWidget* ExpenseListTile::_buildActions() {
    const auto& c = AppTheme::current().scheme();
    auto* actions = new QWidget(this);
    actions->setObjectName(QStringLiteral("expense_actions"));
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* receipts =
        actionButton(QStringLiteral("expense_receipts_button_") + _expense.id(), QStringLiteral("attach_file"),
                     c.primary, QStringLiteral("Comprobantes (PDF/XML)"), actions);
    connect(receipts, &QToolButton::clicked, this, [this] { _openReceiptDetails(); });
    row->addWidget(receipts);
    // A read-only list gets only the receipts button; edit and delete are never created.
    if (_context.isReadOnly) return actions;
    auto* edit = actionButton(QStringLiteral("edit_expense_button_") + _expense.id(), QStringLiteral("edit"),
                              c.onSurfaceVariant, QStringLiteral("Editar gasto"), actions);
    // Present but idle while the list offers no editing.
    edit->setEnabled(static_cast<bool>(_onEdit));
    connect(edit, &QToolButton::clicked, this, [this] {
        if (_onEdit) _onEdit();
    });
    row->addWidget(edit);
    auto* remove = actionButton(QStringLiteral("delete_expense_button_") + _expense.id(), QStringLiteral("delete"),
                                c.error, QStringLiteral("Eliminar gasto"), actions);
    connect(remove, &QToolButton::clicked, this, [this] {
        if (_onDelete) _onDelete();
    });
    row->addWidget(remove);
    return actions;
}

QCoro::Task<> ExpenseListTile::_openFileOrDetails(QString path, ReceiptFileInfo info) {
    // QPointer detects the tile being destroyed while the open is awaited. Returning early then
    // avoids touching a deleted widget.
    QPointer self(this);
    const bool missing = !info.isCloud() && info.status() == ReceiptFileStatus::notFound;
    // A blank path, a missing local file or no opener go straight to the details dialog without
    // trying to open anything.
    if (path.trimmed().isEmpty() || missing || !_context.opener) {
        co_await _openReceiptDetails();
        co_return;
    }
    bool opened = false;
    try {
        const auto outcome = co_await _context.opener->open(path);
        if (!self) co_return;
        // A refusal from the opener is shown as a five-second snack bar and does not fall back to
        // the dialog.
        if (outcome.refusal) {
            SnackBar::show(this, *outcome.refusal, {.durationMs = 5000});
            co_return;
        }
        opened = outcome.opened;
    } catch (const std::exception&) {
        // An exception from open counts as not opened, which leads to the dialog below.
        opened = false;
    }
    // Falls back to the details dialog only when the tile still exists and nothing was opened.
    if (self && !opened) co_await self->_openReceiptDetails();
}

QCoro::Task<> ExpenseListTile::_openReceiptDetails() {
    // Without a host or an opener the dialogs cannot be shown, so nothing happens.
    if (!_context.host || !_context.opener) co_return;
    // The dialog outlives this tile: the list rebuilds its tiles after each save.
    co_await ReceiptDetailsDialog::show(_context.host, _expense, _context.isReadOnly, _context.onUpdateExpense,
                                        _context.onUploadFile, _context.opener);
}

QCoro::Task<> ExpenseListTile::_openPhoto() {
    if (!_context.host || !_context.opener) co_return;
    // The photo badge exists only when the photo path is set, so the empty-string fallback is not
    // reached from that badge.
    co_await ReceiptPhotoViewerDialog::show(_context.host, _expense.rutaArchivoFoto().value_or(QString()), _expense,
                                            _context.opener);
}

void ExpenseListTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The card is painted by hand, and it shows a focus highlight while the tile has keyboard
    // focus.
    paintCard(p, rect(), AppTheme::current(), {.focused = hasFocus()});
}

void ExpenseListTile::keyPressEvent(QKeyEvent* event) {
    // Return and Enter act like a mouse click. Every other key keeps QAbstractButton's own
    // handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace kovalta
