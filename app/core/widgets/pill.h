#pragma once

#include <QColor>
#include <QWidget>

namespace kovalta {

// A small rounded badge: an optional icon and a short text in one colour over
// a light tint of it (counts, roles, the data source).
class Pill : public QWidget {
    Q_OBJECT
public:
    Pill(const QString& text, const QColor& color, const QString& iconName = {}, QWidget* parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString& text);
    void setColor(const QColor& color);
    // Smaller type and padding, for counts beside a heading.
    void setCompact(bool compact);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;
    QString _text;
    QColor _color;
    QString _icon;
    bool _compact = false;
};

}  // namespace kovalta
