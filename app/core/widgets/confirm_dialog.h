#pragma once

#include <QColor>
#include <QCoroTask>
#include <QString>

class QWidget;

namespace kovalta {

class AppDialog;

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
    QString tone = {};  // the action's colour: none (primary), "error", "warning" or "success"
    int maxWidth = 460;
    QString noteIcon = {};
    QString noteText = {};
    QString noteTone = QStringLiteral("error");  // "error", "warning" or "primary"
};

// True when the action was pressed.
QCoro::Task<bool> confirm(QWidget* context, Confirmation question);
// The plain question: title, text and the action in its tone.
QCoro::Task<bool> confirmAction(QWidget* context, QString title, QString text, QString actionLabel, QString tone,
                                QString actionObjectName = {});

// The question's dialog, not yet open.
AppDialog* newConfirmDialog(QWidget* parent, const Confirmation& question);

}  // namespace kovalta
