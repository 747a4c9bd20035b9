#pragma once

#include "core/widgets/app_dialog.h"

#include <QCoroTask>

namespace kovalta {

// The product, its version, the company server it talks to and what it is
// built with; offers the same update check as the main screen.
class AboutKovaltaDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kNarrowWindow = 500;
    static constexpr int kMinContentWidth = 400;
    static constexpr int kMaxContentWidth = 480;

    static QCoro::Task<> show(QWidget* parent);

    AboutKovaltaDialog(QString serverUrl, QWidget* parent);

    // The product's own technologies, as shown in its chips.
    static const QStringList& technologies();

private:
    QWidget* _buildContent(int margin);
    QCoro::Task<> _checkForUpdates();

    QString _serverUrl;
};

}  // namespace kovalta
