/*
 * Builds the fiscal-row chips of an expense tile from the SAT status kept on the expense: one chip
 * for the invoice's SAT state, whose tooltip comes from satStatusHint, and a second warning chip
 * when the issuer is on the EFOS list. Both chip builders return nullptr for an expense without a
 * CFDI, so callers must check before adding them.
 */
#include "features/expenses/presentation/widgets/fiscal_chips.h"

#include "core/common/dates.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "core/widgets/badge.h"

#include <QStringList>

namespace kovalta {

namespace {

// A field counts only when present and not blank after trimming, so a value of "  " adds no
// tooltip line.
bool filled(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

// Converts to local time before formatting, so the date from formatDate and the HH:mm time both
// match the user's clock.
QString checkedAt(const QDateTime& when) {
    const QDateTime local = when.toLocalTime();
    return formatDate(local) + QStringLiteral(" ") + local.toString(QStringLiteral("HH:mm"));
}

}  // namespace

// The first line is always there, either the check time or "not yet verified"; the cancellation
// lines follow only when the server filled them. The lines are joined with newlines into one
// tooltip.
QString satStatusHint(const SatStatus& sat) {
    QStringList lines;
    if (sat.verificadoEn)
        lines << QStringLiteral("Verificado ante el SAT el %1").arg(checkedAt(*sat.verificadoEn));
    else
        lines << QStringLiteral("Aún no verificado ante el SAT");
    if (filled(sat.estatusCancelacion))
        lines << QStringLiteral("Estatus de cancelación: %1").arg(sat.estatusCancelacion->trimmed());
    if (filled(sat.esCancelable)) lines << QStringLiteral("Cancelable: %1").arg(sat.esCancelable->trimmed());
    // What went wrong is the SAT's to say; a valid answer says nothing more.
    const bool unclear = sat.estado != SatState::vigente && sat.estado != SatState::cancelado;
    // The raw answer code is added only for states other than vigente and cancelado; for example,
    // noEncontrado with a code gets a "Respuesta del SAT:" line.
    if (unclear && filled(sat.codigoEstatus))
        lines << QStringLiteral("Respuesta del SAT: %1").arg(sat.codigoEstatus->trimmed());
    return lines.join(u'\n');
}

Badge* satStatusChip(const Expense& expense, QWidget* parent) {
    if (!expense.hasCfdi()) return nullptr;
    const AppTheme& theme = AppTheme::current();
    const StatusColors colors = StatusColors::of(theme);
    const SatState state = expense.sat().estado;
    const QString text = QStringLiteral("SAT: ") + state.displayName();
    Badge* chip = nullptr;
    // vigente is shown in the success colour, cancelado in the error colour and noEncontrado in
    // the warning colour. The other three states share one neutral badge, and only sinVerificar
    // uses the "schedule" icon.
    switch (state) {
    case SatState::vigente: chip = Badge::tinted(text, QStringLiteral("verified"), colors.success, parent); break;
    case SatState::cancelado: chip = Badge::tinted(text, QStringLiteral("cancel"), theme.scheme().error, parent); break;
    case SatState::noEncontrado:
        chip = Badge::tinted(text, QStringLiteral("help_outline"), colors.warning, parent);
        break;
    case SatState::sinVerificar:
    case SatState::noVerificable:
    case SatState::errorConsulta:
        chip = new Badge(text,
                         state == SatState::sinVerificar ? QStringLiteral("schedule") : QStringLiteral("sync_problem"),
                         theme.scheme().onSurfaceVariant, theme.scheme().surfaceContainerHigh, parent);
        break;
    }
    // The expense id is added to the name, so each tile's chip has a distinct name in the list.
    chip->setObjectName(QStringLiteral("sat_status_chip_") + expense.id());
    chip->setHint(satStatusHint(expense.sat()));
    return chip;
}

Badge* efosChip(const Expense& expense, QWidget* parent) {
    // Shown only when there is a CFDI and the issuer is on the list; otherwise the caller gets
    // nullptr.
    if (!expense.hasCfdi() || !expense.sat().issuerOnEfosList()) return nullptr;
    auto* chip = Badge::tinted(QStringLiteral("Emisor en lista EFOS"), QStringLiteral("report"),
                               AppTheme::current().scheme().error, parent);
    chip->setObjectName(QStringLiteral("efos_chip_") + expense.id());
    // The tooltip ends with the trimmed validation answer that the server stored.
    chip->setHint(QStringLiteral("El SAT incluye al emisor en su lista de contribuyentes que facturan operaciones "
                                 "simuladas (EFOS). Respuesta: %1")
                      .arg(expense.sat().validacionEfos->trimmed()));
    return chip;
}

}  // namespace kovalta
