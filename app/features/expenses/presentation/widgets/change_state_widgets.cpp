/*
 * Builds the small widgets that show where an expense change stands with the server: a red
 * "refused" badge, an amber "pending sync" badge, and a tinted error box with retry and discard
 * buttons. Each builder appends the expense id to its object names, so many of these can sit in
 * one list and still be found by name. refusalText is shared by the badge tooltip and the box, so
 * both show the same fallback sentence when the server sent no message.
 */
#include "features/expenses/presentation/widgets/change_state_widgets.h"

#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "core/widgets/badge.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovalta {

namespace {
// Builds a text-style button for one of the box's actions. An empty std::function leaves the
// button disabled and unconnected, so a click can never reach an empty function. The enabled check
// reads `action` before it is moved into the connection.
QPushButton* refusalButton(const QString& name, const QString& text, const QString& description,
                           std::function<void()> action, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setProperty("variant", QStringLiteral("text"));
    b->setAccessibleDescription(description);
    b->setCursor(Qt::PointingHandCursor);
    b->setEnabled(static_cast<bool>(action));
    if (action) QObject::connect(b, &QPushButton::clicked, b, std::move(action));
    return b;
}
}  // namespace

QString refusalText(const RefusedChange& refusal) {
    // A blank or whitespace-only message counts as none and gives the general sentence. A
    // non-blank message is returned as stored, untrimmed.
    return refusal.message.trimmed().isEmpty() ? QStringLiteral("El servidor no aceptó este cambio.") : refusal.message;
}

Badge* newRefusedBadge(const QString& expenseId, const RefusedChange& refusal, QWidget* parent) {
    const auto& theme = AppTheme::current();
    const auto& c = theme.scheme();
    // The error colour is the text and icon colour, and its tint is the background. Both are read
    // from the theme current at creation.
    auto* badge = new Badge(kRefusedChangeTitle, QStringLiteral("sync_problem"), c.error,
                            StatusColors::tint(c.error, theme), parent);
    // The id suffix lets every refused badge in a list carry a distinct name.
    badge->setObjectName(QStringLiteral("refused_badge_") + expenseId);
    badge->setToolTip(plainToolTip(refusalText(refusal)));
    return badge;
}

Badge* newPendingSyncBadge(const QString& expenseId, QWidget* parent) {
    // Unlike the refused badge, this one takes its amber pair straight from StatusColors instead
    // of tinting a scheme colour.
    const StatusColors colors = StatusColors::current();
    auto* badge = new Badge(QStringLiteral("Pendiente de sincronizar"), QStringLiteral("cloud_upload"),
                            colors.amberText, colors.amberBackground, parent);
    badge->setObjectName(QStringLiteral("pending_sync_badge_") + expenseId);
    badge->setToolTip(
        QStringLiteral("Este gasto se registró sin conexión y se sincronizará automáticamente "
                       "con el servidor al haber internet."));
    return badge;
}

RefusedChangeBox::RefusedChangeBox(const QString& expenseId, const RefusedChange& refusal,
                                   std::function<void()> onRetry, std::function<void()> onDiscard, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("refused_change_") + expenseId);
    setProperty("role", QStringLiteral("tintedBox"));
    setProperty("tone", QStringLiteral("error"));
    // The message sits on top, wrapped to the box's width, with the button row under it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 8, 4);
    column->setSpacing(2);
    auto* text = plainLabel(refusalText(refusal), this);
    text->setObjectName(QStringLiteral("refused_change_message_") + expenseId);
    text->setWordWrap(true);
    setTextColor(text, AppTheme::current().scheme().error);
    column->addWidget(text);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    // The stretch added before both buttons pushes them to the right end of the row.
    row->addStretch();
    // onRetry and onDiscard are moved into their buttons, so the box itself keeps no copy of
    // either handler.
    row->addWidget(refusalButton(QStringLiteral("retry_refused_button_") + expenseId, QStringLiteral("Reintentar"),
                                 QStringLiteral("Enviar de nuevo este cambio al servidor"), std::move(onRetry), this));
    row->addWidget(refusalButton(
        QStringLiteral("discard_refused_button_") + expenseId, QStringLiteral("Descartar cambio"),
        QStringLiteral("Olvidar este cambio y quedarse con la versión del servidor"), std::move(onDiscard), this));
    column->addLayout(row);
}

}  // namespace kovalta
