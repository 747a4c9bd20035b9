/*
 * Draws text cut to fit its width, ending in an ellipsis. ElidedLabel passes its text through
 * elidedLines to get at most _maxLines lines, reports a height for a given width from that line
 * count so layouts can grow it, and paints the lines one line spacing apart. EllipsisLabel keeps
 * QLabel's full text and shortens only what it paints, with a minimum width small enough to shrink
 * to a few letters.
 */
#include "core/widgets/elided_label.h"

#include <QPainter>
#include <QTextLayout>

namespace kovalta {

ElidedLabel::ElidedLabel(const QString& text, int maxLines, QWidget* parent)
    : QWidget(parent), _text(text), _maxLines(std::max(1, maxLines)) {
    setAccessibleName(text);
    // With an Ignored horizontal policy the label takes whatever width it is given and never
    // forces the layout out to its text width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString& text) {
    _text = text;
    setAccessibleName(text);
    // sizeHint and heightForWidth both depend on the text, so the layout has to ask for them
    // again.
    updateGeometry();
    update();
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics fm(font());
    // The hint is the whole text on one line; for several lines the real height comes from
    // heightForWidth.
    return {fm.horizontalAdvance(_text), fm.height()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

int ElidedLabel::heightForWidth(int width) const {
    // The height is the line count at this width times the line spacing; for example, three lines
    // at a spacing of 18 give 54.
    return static_cast<int>(lines(width).size()) * QFontMetrics(font()).lineSpacing();
}

QStringList elidedLines(const QString& text, const QFont& font, int width, int maxLines) {
    const QFontMetrics fm(font);
    // For a single line, or a width of zero or less, the result is one elided line; a negative
    // width is raised to 0 before elidedText gets it.
    if (maxLines <= 1 || width <= 0) return {fm.elidedText(text, Qt::ElideRight, std::max(width, 0))};
    QStringList out;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // When the line about to be added is the last one allowed, it takes all the text left from
        // its start, elided. With maxLines 3, for example, lines one and two stay as laid out and
        // line three holds the rest.
        if (out.size() == maxLines - 1) {
            out << fm.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        // trimmed drops the space left at the end of a line where the layout broke it.
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

QStringList ElidedLabel::lines(int width) const { return elidedLines(_text, font(), width, _maxLines); }

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    const int spacing = QFontMetrics(font()).lineSpacing();
    int y = 0;
    for (const QString& line : lines(width())) {
        p.drawText(QRect(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += spacing;
    }
}

EllipsisLabel::EllipsisLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
}

QSize EllipsisLabel::minimumSizeHint() const {
    const QSize whole = QLabel::minimumSizeHint();
    // The minimum width is at most the width of "Mmm…", so a layout can squeeze the label down to
    // a few letters and an ellipsis; a shorter text keeps its own smaller minimum.
    return {qMin(whole.width(), fontMetrics().horizontalAdvance(QStringLiteral("Mmm…"))), whole.height()};
}

void EllipsisLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    // The label paints itself, left-aligned and vertically centred whatever alignment is set, so
    // text() keeps the full string while only the drawn copy is elided.
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

}  // namespace kovalta
