#pragma once

#include <QToolButton>

class QAction;
class QLineEdit;

namespace kovalta {

// A button at the end of a text field for an action on its text (showing a
// password): unlike the field's own actions, Tab reaches it right after the
// field and Space presses it. It follows the action's icon, text and tooltip.
class FieldButton : public QToolButton {
    Q_OBJECT
public:
    FieldButton(QAction* action, QLineEdit* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _place();

    QLineEdit* _field;
};

// The show/hide button of a password field (hidden at first): an open eye
// named "Mostrar contraseña" while hidden, a crossed one named "Ocultar
// contraseña" while shown. Answers its action, named `objectName`.
QAction* addPasswordToggle(QLineEdit* field, const QString& objectName);

}  // namespace kovalta
