#pragma once

#include <QLineEdit>

class QAction;

namespace kovalta {

// A search field: a search glyph before the text, the hint, and a "Limpiar
// búsqueda" action after it while the text holds more than blanks; every part
// named for screen readers. The clear action is `<objectName>_clear`.
class SearchField : public QLineEdit {
    Q_OBJECT
public:
    SearchField(const QString& objectName, const QString& hint, const QString& accessibleName, QWidget* parent);

    // Sets the text without telling listeners of the change: for a screen that
    // restores or resets its filters and applies them itself.
    void setTextQuietly(const QString& text);
    QAction* clearAction() const { return _clear; }

private:
    void _showClearFor(const QString& text);

    QAction* _clear;
};

}  // namespace kovalta
