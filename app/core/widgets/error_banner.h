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

// The page a screen shows when its list failed to load: the banner at the
// top, with "Reintentar".
class LoadErrorPage : public QWidget {
    Q_OBJECT
public:
    LoadErrorPage(std::function<void()> onClose, std::function<void()> onRetry, QWidget* parent = nullptr);
    void setMessage(const QString& message);

private:
    std::function<void()> _onClose;
    std::function<void()> _onRetry;
    ErrorBanner* _banner = nullptr;
};

}  // namespace kovalta
