#pragma once

#include <QColor>
#include <QDialog>
#include <QCoroTask>

namespace kovalta {

// A modal question with an icon in its title, a text, an optional tinted
// note and the two answers. Escape and closing the window answer "no".
class ConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString iconName;
        QColor iconColor;
        QString text;
        QString confirmLabel;
        QString confirmObjectName;
        QString confirmIcon = {};
        // "error" or "warning" colours the confirm button; the primary colour otherwise.
        QString confirmTone = {};
        int maxWidth = 440;
        QString noteIcon = {};
        QString noteText = {};
        QColor noteColor = {};
    };

    ConfirmationDialog(const Options& options, QWidget* parent);
    // True when the confirm button was pressed.
    static QCoro::Task<bool> ask(QWidget* context, Options options);
};

}  // namespace kovalta
