#pragma once

#include "core/services/server_config_service.h"
#include "core/widgets/app_dialog.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;
class QToolButton;

namespace kovalta {

// Lets the user type, reset, test and save the server address.
class ServerConfigDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kNarrowWidth = 500;

    // true after a save; false after Cancel or the close button; nothing when dismissed.
    static QCoro::Task<std::optional<bool>> show(QWidget* parent);

    explicit ServerConfigDialog(QWidget* parent);
    bool isNarrow() const { return _narrow; }

protected:
    void dismiss() override;

private:
    QCoro::Task<> _load();
    QCoro::Task<> _test();
    QCoro::Task<> _save();
    void _showResult(bool success, const QString& message);
    void _applyWidth();
    QString _saveLabel() const;

    std::unique_ptr<ServerConfigService> _service;
    QLineEdit* _url;
    QPushButton* _testButton;
    QPushButton* _saveButton;
    QFrame* _resultPanel;
    QLabel* _resultIcon;
    QLabel* _resultText;
    bool _testing = false;
    bool _saving = false;
    bool _narrow = false;
    bool _dismissed = false;
};

}  // namespace kovalta
