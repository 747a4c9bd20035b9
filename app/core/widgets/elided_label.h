#pragma once

#include <QLabel>
#include <QWidget>

class QFont;

namespace kovalta {

// `text` cut into at most `maxLines` lines of `width`, the last one ending in an
// ellipsis when text is left over.
QStringList elidedLines(const QString& text, const QFont& font, int width, int maxLines);

// Text cut with an ellipsis to at most `maxLines` lines of the width it gets.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, int maxLines = 1, QWidget* parent = nullptr);
    QString text() const { return _text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return _maxLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The lines shown at `width`, the last one elided when text is left over.
    QStringList lines(int width) const;
    QString _text;
    int _maxLines;
};

// A one-line label that keeps its whole text (for screen readers and for
// whoever reads text()) and, when narrower than it, draws it with an ellipsis
// instead of cutting it mid-word. Plain text only.
class EllipsisLabel : public QLabel {
    Q_OBJECT
public:
    explicit EllipsisLabel(const QString& text = {}, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kovalta
