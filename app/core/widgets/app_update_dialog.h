#pragma once

#include "core/models/app_version_info.h"
#include "core/widgets/app_dialog.h"

#include <QCoroTask>

namespace kovalta {

// Announces a newer client version and opens its download. A required update
// cannot be dismissed: no "Ahora no", and Escape or the window's close do nothing.
class AppUpdateDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 440;
    static constexpr int kChangelogMaxHeight = 180;

    static QCoro::Task<> show(QWidget* parent, AppVersionInfo info, QString serverUrl);

    AppUpdateDialog(AppVersionInfo info, QString serverUrl, QWidget* parent);

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _launchDownload();

    AppVersionInfo _info;
    QString _serverUrl;
};

}  // namespace kovalta
