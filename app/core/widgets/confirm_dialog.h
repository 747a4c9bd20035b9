#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace kovalta {

class AppDialog;

// A yes-or-no question: the text, "Cancelar" and the action's filled button in
// the given tone (none, "error", "warning" or "success"). Escape or closing the
// window count as no.
QCoro::Task<bool> confirmAction(QWidget* context, QString title, QString text, QString actionLabel, QString tone,
                                QString actionObjectName = {});

// The same question's dialog, not yet open.
AppDialog* newConfirmDialog(QWidget* parent, const QString& title, const QString& text, const QString& actionLabel,
                            const QString& tone, const QString& actionObjectName = {});

}  // namespace kovalta
