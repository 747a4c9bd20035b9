#pragma once

#include "core/widgets/app_dialog.h"

#include <QCoroTask>

namespace kovalta {

// Asks before the active session is closed; dismissing it counts as "Cancelar".
class LogoutConfirmationDialog : public AppDialog {
    Q_OBJECT
public:
    // name: the user's nombre, or none when nobody is signed in.
    LogoutConfirmationDialog(const std::optional<QString>& name, QWidget* parent);
    static QCoro::Task<bool> show(QWidget* context, std::optional<QString> name);
};

}  // namespace kovalta
