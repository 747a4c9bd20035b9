#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace kovalta {

// A search field: a search glyph before the text, the hint, and Qt's clear
// button while it holds text; every part named for screen readers.
QLineEdit* newSearchField(const QString& objectName, const QString& hint, const QString& accessibleName, QWidget* parent);

}  // namespace kovalta
