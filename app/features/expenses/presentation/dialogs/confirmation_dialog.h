#pragma once

#include "core/widgets/app_dialog.h"

#include <QColor>
#include <QCoroTask>

namespace kovalta {

// A question before a change to an expense or its receipts: an icon in its
// title, a text, an optional tinted note and the two answers. Escape and
// closing the window answer "no".
class ConfirmationDialog : public AppDialog {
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
        // The note's tint: "error", "warning" or "primary".
        QString noteTone = QStringLiteral("error");
    };

    ConfirmationDialog(const Options& options, QWidget* parent);
    // True when the confirm button was pressed.
    static QCoro::Task<bool> ask(QWidget* context, Options options);
};

}  // namespace kovalta
