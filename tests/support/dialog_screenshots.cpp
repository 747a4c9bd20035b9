/*
 * Wraps a parentless dialog in a plain widget that paints the window background dimmed by a
 * translucent black layer, and re-centres the dialog on every resize so screenshots show it as it
 * sits over the window.
 */
#include "support/dialog_screenshots.h"

#include "core/theme/app_theme.h"

#include <QDialog>
#include <QPainter>
#include <QScrollArea>
#include <QWidget>

namespace kovalta::testing {

namespace {

class DialogHost : public QWidget {
public:
    // The width is taken before reparenting, so later resizes can narrow the dialog but never
    // widen it past what it chose.
    explicit DialogHost(QDialog* dialog) : _dialog(dialog), _width(dialog->width()) {
        dialog->setParent(this, Qt::Widget);
        dialog->setAutoFillBackground(true);
        dialog->show();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::current().windowBackground());
        painter.fillRect(rect(), QColor(0, 0, 0, 110));
    }
    void resizeEvent(QResizeEvent*) override {
        const int width = std::min(_width, this->width() - 80);
        int natural = _dialog->sizeHint().height();
        // Adds the scroll content's extra height so the dialog grows to show all of it, still
        // capped at the host's height minus 48.
        if (auto* scroll = _dialog->findChild<QScrollArea*>(); scroll && scroll->widget())
            natural += scroll->widget()->sizeHint().height() - scroll->sizeHint().height() + 2 * scroll->frameWidth();
        const int height = std::min(natural, this->height() - 48);
        _dialog->setMaximumHeight(this->height() - 48);
        _dialog->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
    }

private:
    QDialog* _dialog;
    int _width;  // as the dialog sized itself
};

}  // namespace

QWidget* dialogOverWindow(QDialog* dialog) { return new DialogHost(dialog); }

}  // namespace kovalta::testing
