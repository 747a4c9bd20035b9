#pragma once

#include <QAbstractButton>
#include <QColor>

namespace kovalta {

// A small rounded label with an optional Material icon, painted by itself in
// the colours it is given (receipt badges, status chips). Clickable when
// `interactive`: then it takes focus and Enter or Space press it. Otherwise
// assistive technology reads it as text, not as a button that does nothing.
class Badge : public QAbstractButton {
    Q_OBJECT
public:
    Badge(const QString& text, const QString& iconName, const QColor& foreground, const QColor& background,
          QWidget* parent = nullptr, bool interactive = false);

    // In `color` over a light wash of it, on the current theme.
    static Badge* tinted(const QString& text, const QString& iconName, const QColor& color, QWidget* parent = nullptr);
    void setColors(const QColor& foreground, const QColor& background);
    void setOutline(const QColor& outline) {
        _outline = outline;
        update();
    }
    bool isInteractive() const { return _interactive; }
    QColor foreground() const { return _foreground; }
    // A tooltip on a badge that only informs: it then takes the hover that
    // shows it, and passes clicks on to what holds it (a tile).
    void setHint(const QString& hint);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString _iconName;
    QColor _foreground;
    QColor _background;
    QColor _outline;
    bool _interactive;
};

}  // namespace kovalta
