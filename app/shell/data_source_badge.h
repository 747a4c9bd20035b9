#pragma once

#include <QWidget>

namespace kovalta {

class HttpApiClient;

// Where the shown data comes from, after the last request's outcome: "En
// línea" (the server's address in the tooltip) while the server answers, and
// a warning that the data is this computer's copy while it cannot be reached.
class DataSourceBadge : public QWidget {
    Q_OBJECT
public:
    static inline const QString kOnlineText = QStringLiteral("En línea");
    static inline const QString kOfflineText = QStringLiteral("Sin conexión — datos guardados en este equipo");

    // `startsOffline` holds until the first request of the client ends.
    DataSourceBadge(HttpApiClient* client, bool startsOffline, QWidget* parent = nullptr);

    bool showsOnline() const { return _online; }

private:
    void _update();

    HttpApiClient* _client;
    bool _startsOffline;
    bool _online = true;
    QWidget* _badge = nullptr;
};

}  // namespace kovalta
