#include "host_window.h"

#include <QEvent>
#include <QIcon>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#ifdef Q_OS_WIN
#include "windows/win_theme.h"
#endif

namespace kovalta::host {

WindowPlacement placeWindow(const QRect& available, const QMargins& frame) {
    const QRect usable = available.marginsRemoved(frame);
    const QSize minimum = QSize(HostWindow::kMinWidth, HostWindow::kMinHeight).boundedTo(usable.size());
    const QSize size = QSize(HostWindow::kWidth, HostWindow::kHeight).boundedTo(usable.size()).expandedTo(minimum);
    QPoint origin =
        available.topLeft() + QPoint(HostWindow::kOriginX, HostWindow::kOriginY) + QPoint(frame.left(), frame.top());
    // Pulled back left and up until the far edges are inside, never past the near ones.
    origin.setX(qMax(usable.left(), qMin(origin.x(), usable.right() + 1 - size.width())));
    origin.setY(qMax(usable.top(), qMin(origin.y(), usable.bottom() + 1 - size.height())));
    return {QRect(origin, size), minimum};
}

HostWindow::HostWindow() {
    setWindowTitle(QStringLiteral("kovalta"));
    QIcon icon;
    for (int size : {16, 32, 64, 256})
        icon.addFile(QStringLiteral(":/host/kovalta-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    // Logical pixels: Qt scales them to the monitor's DPI, also when the window moves.
    _fitToScreen();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void HostWindow::_fitToScreen() {
    const QScreen* where = screen();
    if (!where) {
        setGeometry(kOriginX, kOriginY, kWidth, kHeight);
        setMinimumSize(kMinWidth, kMinHeight);
        return;
    }
    const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    const WindowPlacement placement = placeWindow(where->availableGeometry(), frame);
    setMinimumSize(placement.minimumSize);
    setGeometry(placement.geometry);
}

void HostWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The frame's size is known once the window exists: keep its edges on the screen too.
    if (!_placedWithFrame && frameGeometry() != geometry()) {
        _placedWithFrame = true;
        _fitToScreen();
    }
}

void HostWindow::setContent(QWidget* content) {
    _content = content;
    layout()->addWidget(content);
    content->installEventFilter(this);
    // The content hands the focus on to the field a person types in first.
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
