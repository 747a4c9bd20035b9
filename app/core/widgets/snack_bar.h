#pragma once

#include "core/theme/app_theme.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace kovalta {

struct SnackBarAction {
    QString label;
    std::function<void()> onPressed;
};

struct SnackBarOptions {
    int durationMs = 4000;
    std::optional<SnackBarAction> action = std::nullopt;
    SnackTone tone = SnackTone::neutral;
    std::optional<QString> icon = std::nullopt;  // Material Icons ligature shown before the text
};

// Short messages at the bottom centre of a window; one per window, a new
// message replaces the current one.
class SnackBar : public QFrame {
    Q_OBJECT
public:
    // The window's snack bar (created on first use).
    static SnackBar* of(QWidget* anyWidgetInWindow);
    static void show(QWidget* anyWidgetInWindow, const QString& text, SnackBarOptions options = {});

    void showMessage(const QString& text, SnackBarOptions options = {});
    void hideCurrent();
    QString currentText() const;
    bool isShowing() const { return isVisible(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SnackBar(QWidget* window);
    void reposition();
    void setTone(SnackTone tone);
    QLabel* _icon;
    QLabel* _text;
    QPushButton* _action;
    QTimer* _timer;
    std::function<void()> _onAction;
};

}  // namespace kovalta
