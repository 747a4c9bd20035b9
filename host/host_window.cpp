#include "host_window.h"

#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <QVBoxLayout>

#ifdef Q_OS_WIN
#include "windows/win_theme.h"
#endif

namespace kovalta::host {

HostWindow::HostWindow() {
    setWindowTitle(QStringLiteral("kovalta"));
    QIcon icon;
    for (int size : {16, 32, 64, 256}) icon.addFile(QStringLiteral(":/host/kovalta-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    // Logical pixels: Qt scales them to the monitor's DPI, also when the window moves.
    setGeometry(kOriginX, kOriginY, kWidth, kHeight);
    setMinimumSize(kMinWidth, kMinHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void HostWindow::setContent(QWidget* content) {
    _content = content;
    layout()->addWidget(content);
    content->installEventFilter(this);
    content->setFocus();
#ifdef Q_OS_WIN
    applyWindowsTitleBarTheme(this);
#endif
}

bool HostWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _content && event->type() == QEvent::Paint && _firstFrame) {
        auto callback = std::move(_firstFrame);
        _firstFrame = nullptr;
        // After this paint reaches the screen.
        QTimer::singleShot(0, this, callback);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kovalta::host
