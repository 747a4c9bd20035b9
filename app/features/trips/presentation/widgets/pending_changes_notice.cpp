/*
 * Shows a title-bar button with the number of local changes still waiting for the server. It
 * recounts on every SyncService::changed, and on session changes that leave a signed-in user. Each
 * recount is a coroutine that awaits the sync service's pending changes. A call counter makes sure
 * only the latest result reaches _show. _show hides the button when nothing is pending; otherwise
 * it sets the text, icon and tone.
 */
#include "features/trips/presentation/widgets/pending_changes_notice.h"

#include "core/common/debug_log.h"
#include "core/common/errors.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "core/widgets/material_icons.h"
#include "features/expenses/data/sync/sync_service.h"
#include "features/trips/domain/models/change_counts.h"
#include "session/session_service.h"

#include <QPointer>
#include <QStyle>

namespace kovalta {

PendingChangesNotice::PendingChangesNotice(SyncService* sync, SessionService* session, QWidget* parent)
    : QPushButton(parent), _sync(sync) {
    setObjectName(QStringLiteral("pending_changes_notice"));
    setProperty("role", QStringLiteral("titleNotice"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleDescription(QStringLiteral("Ver los cambios que el servidor aún no tiene"));
    // The button stays hidden until a count says there is something to show.
    hide();
    connect(_sync, &SyncService::changed, this, [this] { recount(); });
    connect(session, &SessionService::changed, this, [this, session] {
        if (session->hasCurrentUser()) recount();
    });
    // The first count starts at construction, and its result arrives later through the coroutine.
    recount();
}

QCoro::Task<> PendingChangesNotice::recount() {
    // The widget can be destroyed while the coroutine waits; the QPointer turns null in that case
    // and is checked after resuming.
    QPointer self(this);
    const quint64 recount = ++_recounts;
    ChangeCounts counts;
    try {
        // On failure `counts` keeps its default-constructed value, and that value still goes to
        // _show.
        counts = ChangeCounts::of(co_await _sync->pendingChanges());
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("No se pudieron contar los cambios sin enviar: %1").arg(errorText(e)));
    }
    // An older count that comes in late is dropped.
    if (!self || recount != _recounts) co_return;
    _show(counts);
}

void PendingChangesNotice::_show(const ChangeCounts& counts) {
    // Visibility follows emptiness on every call, so a count that drops to nothing hides a notice
    // that was showing.
    setVisible(!counts.isEmpty());
    if (counts.isEmpty()) return;
    const QString text = counts.text();
    // A refusal waits for the user; the rest goes by itself once the server answers.
    const bool anyRefused = counts.refused > 0;
    const QString tone = anyRefused ? QStringLiteral("error") : QStringLiteral("warning");
    const QColor color = anyRefused ? AppTheme::current().scheme().error : StatusColors::current().darkOrange;
    setText(text);
    setAccessibleName(text);
    setToolTip(QStringLiteral("Ver los cambios que el servidor aún no tiene"));
    setIcon(
        MaterialIcons::icon(anyRefused ? QStringLiteral("sync_problem") : QStringLiteral("cloud_upload"), color, 18));
    // Qt style sheets do not react to a changed dynamic property on their own; unpolish and polish
    // re-apply them, and this happens only when the tone actually changes.
    if (property("tone").toString() != tone) {
        setProperty("tone", tone);
        style()->unpolish(this);
        style()->polish(this);
    }
}

}  // namespace kovalta
