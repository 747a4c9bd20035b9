#pragma once

#include <QPushButton>
#include <QCoroTask>

namespace kovalta {

class SessionService;
class SyncService;
struct ChangeCounts;

// The title bar's notice of changes of this computer the server does not hold
// yet, counted again whenever the outbox or the session changes; hidden when
// there are none.
class PendingChangesNotice : public QPushButton {
    Q_OBJECT
public:
    PendingChangesNotice(SyncService* sync, SessionService* session, QWidget* parent = nullptr);

    QCoro::Task<> recount();

private:
    void _show(const ChangeCounts& counts);

    SyncService* _sync;
    quint64 _recounts = 0;
};

}  // namespace kovalta
