#pragma once

#include <QObject>

namespace kovalta {

// Handed to work under way so that its caller may stop it; the work listens
// for cancelRequested, which is said once.
class CancelControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void cancel();
    bool isCancelled() const { return _cancelled; }

Q_SIGNALS:
    void cancelRequested();

private:
    bool _cancelled = false;
};

}  // namespace kovalta
