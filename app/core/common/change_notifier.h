#pragma once

#include <QObject>

namespace kovalta {

// Something whose listeners are told when it changed (the session, the sync
// queue); listeners connect to changed().
class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void notifyListeners() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};

}  // namespace kovalta
