/*
 * Builds the title bar's online or offline badge. The constructor subscribes to the client's
 * reachability changes and calls _update once, and each _update rebuilds the tinted badge, the
 * tooltip and the accessible name from the latest reachability.
 */
#include "shell/data_source_badge.h"

#include "core/network/http_api_client.h"
#include "core/theme/status_colors.h"
#include "core/widgets/badge.h"
#include "core/widgets/plain_label.h"

#include <QHBoxLayout>

namespace kovalta {

DataSourceBadge::DataSourceBadge(HttpApiClient* client, bool startsOffline, QWidget* parent)
    : QWidget(parent), _client(client), _startsOffline(startsOffline) {
    setObjectName(QStringLiteral("data_source_badge"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Every reachability change reruns _update, so the badge follows the last request's outcome
    // for as long as this widget lives.
    connect(_client->reachability(), &ServerReachability::changed, this, &DataSourceBadge::_update);
    _update();
}

void DataSourceBadge::_update() {
    // While reachability is still unknown (an empty optional), startsOffline decides: true shows
    // offline and false shows online.
    _online = _client->reachability()->isReachable().value_or(!_startsOffline);
    const QString& text = _online ? kOnlineText : kOfflineText;
    setAccessibleName(text);
    // The holder shows the tooltip; the badge itself lets the mouse through.
    setToolTip(plainToolTip(
        _online ? QStringLiteral("Conectado con el servidor de la empresa:\n%1").arg(_client->baseUrl)
                : QStringLiteral("No hay respuesta del servidor %1.\nSe muestran los datos guardados en este "
                                 "equipo; los cambios se enviarán cuando vuelva la conexión.")
                      .arg(_client->baseUrl)));
    const StatusColors colors = StatusColors::current();
    // The old badge is deleted and a new one built rather than restyled; on the first call _badge
    // is null and the delete does nothing.
    delete _badge;
    _badge = Badge::tinted(text, _online ? QStringLiteral("cloud_done") : QStringLiteral("cloud_off"),
                           _online ? colors.success : colors.darkOrange, this);
    layout()->addWidget(_badge);
}

}  // namespace kovalta
