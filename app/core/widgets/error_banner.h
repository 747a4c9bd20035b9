#pragma once

#include <QFrame>

#include <functional>

namespace kovalta {

// A failed load shown in place: the message, "Reintentar" when a retry is
// given, and a close button.
class ErrorBanner : public QFrame {
    Q_OBJECT
public:
    ErrorBanner(const QString& message, std::function<void()> onClose, std::function<void()> onRetry = {},
                QWidget* parent = nullptr);
};

}  // namespace kovalta
