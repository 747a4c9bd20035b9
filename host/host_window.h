#pragma once

#include <QElapsedTimer>
#include <QMargins>
#include <QRect>
#include <QWidget>

#include <functional>

namespace kovalta::host {

struct WindowPlacement {
    QRect geometry;  // of the client area
    QSize minimumSize;
};

// Where the window opens: its usual origin and size when they fit the screen's
// available area (frame included); otherwise moved and shrunk into that area,
// never below the minimum size, unless the area itself is smaller.
WindowPlacement placeWindow(const QRect& available, const QMargins& frame);

// The one top-level window: the application's root widget fills it. It is
// shown once the content exists and reports its first painted frame.
class HostWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOriginX = 10, kOriginY = 10;
    static constexpr int kWidth = 1280, kHeight = 720;
    static constexpr int kMinWidth = 960, kMinHeight = 640;

    HostWindow();
    void setContent(QWidget* content);
    // Runs once, after the content's first paint.
    void onFirstFrame(std::function<void()> callback) { _firstFrame = std::move(callback); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _fitToScreen();
    bool _placedWithFrame = false;
    QWidget* _content = nullptr;
    std::function<void()> _firstFrame;
};

}  // namespace kovalta::host
