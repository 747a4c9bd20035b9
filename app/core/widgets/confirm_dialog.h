#pragma once

#include <QColor>
#include <QCoroTask>
#include <QString>

class QPushButton;
class QWidget;

namespace kovalta {

class AppDialog;

// The action a question asks to confirm: its filled button.
struct QuestionAction {
    QString label;
    QString objectName = {};
    QString icon = {};
    QString tone = {};  // none (primary), "error", "warning" or "success"
    // Deleting or deactivating: "Cancelar" holds the default and the first
    // focus, so Enter or a hurried key never takes the action; it needs a
    // click, or Tab and Space.
    bool destructive = false;
};

// "Cancelar" (named `cancelObjectName`) and the action's button at the foot of
// a question, wired to reject and accept; answers the action's button.
QPushButton* addQuestionButtons(AppDialog* dialog, const QuestionAction& action,
                                const QString& cancelObjectName = QStringLiteral("cancel_button"));

// A yes-or-no question: the text, an optional tinted note, "Cancelar" and the
// action's filled button. Escape or closing the window count as no.
struct Confirmation {
    QString title;
    QString iconName = {};  // beside the title; none when empty
    QColor iconColor = {};
    QString text;
    QString actionLabel;
    QString actionObjectName = {};
    QString actionIcon = {};
    QString tone = {};         // the action's colour: none (primary), "error", "warning" or "success"
    bool destructive = false;  // as QuestionAction's
    int maxWidth = 460;
    QString noteIcon = {};
    QString noteText = {};
    QString noteTone = QStringLiteral("error");  // "error", "warning" or "primary"
};

// True when the action was pressed.
QCoro::Task<bool> confirm(QWidget* context, Confirmation question);
// The plain question: title, text and the action in its tone.
QCoro::Task<bool> confirmAction(QWidget* context, QString title, QString text, QString actionLabel, QString tone,
                                QString actionObjectName = {}, bool destructive = false);

// The question's dialog, not yet open.
AppDialog* newConfirmDialog(QWidget* parent, const Confirmation& question);

}  // namespace kovalta
