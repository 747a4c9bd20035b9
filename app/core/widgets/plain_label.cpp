/*
 * Creates labels that always show plain text, and escapes tooltip text that Qt would otherwise
 * read as markup.
 */
#include "core/widgets/plain_label.h"

#include <QLabel>
#include <QTextDocument>

namespace kovalta {

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* plainLabel(QWidget* parent) { return plainLabel(QString(), parent); }

QString plainToolTip(const QString& text) {
    // Only text that Qt would detect as rich text is escaped.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

}  // namespace kovalta
