#include "support/accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace kovalta::testing {

namespace {
bool isActionable(QWidget* w) {
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
        qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTextEdit*>(w) ||
        qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractSlider*>(w))
        return true;
    // Parts of composite controls (a combo box's inner line edit, a spin box's
    // editor, scroll bars of a view) are named through their owner.
    if (qobject_cast<QAbstractScrollArea*>(w)) return false;
    // A custom widget that takes the keyboard (a card, a tile, a row) is acted on too.
    return (w->focusPolicy() & Qt::TabFocus) != 0;
}

bool isInnerPart(QWidget* w) {
    const bool slider = qobject_cast<QAbstractSlider*>(w) != nullptr;
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p)) return true;
        if (slider && qobject_cast<QAbstractScrollArea*>(p)) return true;
    }
    return false;
}
}  // namespace

QStringList unnamedControls(QWidget* root) {
    QStringList unnamed;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isVisible() || !w->isEnabled() || !isActionable(w) || isInnerPart(w)) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (a && !a->text(QAccessible::Name).trimmed().isEmpty()) continue;
        unnamed << QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
    }
    return unnamed;
}

}  // namespace kovalta::testing
