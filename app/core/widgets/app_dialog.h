#pragma once

#include <QColor>
#include <QDialog>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kovalta {

// The shape the application's modal dialogs share: a title row with an icon,
// a content column no wider than the dialog allows (it scrolls when long) and
// the buttons at the bottom right. Escape closes it only when it is dismissible.
class AppDialog : public QDialog {
    Q_OBJECT
public:
    AppDialog(const QString& title, const QString& iconName, const QColor& iconColor, int maxContentWidth,
              QWidget* parent);

    QVBoxLayout* content() const { return _content; }
    // variant: "text" or "filled" (the first filled one is the default, for Enter);
    // tone: none, "error", "warning" or "success".
    QPushButton* addButton(const QString& text, const QString& variant, const QString& objectName = {},
                           const QString& iconName = {}, const QString& tone = {});
    void setDismissible(bool dismissible) { _dismissible = dismissible; }
    void setTitle(const QString& title);
    // A paragraph of wrapped text in the content column.
    QLabel* addParagraph(const QString& text, const QString& role = {});
    // A tinted box (tone: "primary", "error" or "warning") holding a heading and lines.
    QWidget* addTintedBox(const QString& tone, const QString& heading, const QStringList& lines,
                          const QString& iconName = {});

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* _title;
    QVBoxLayout* _content;
    QHBoxLayout* _buttons;
    bool _dismissible = false;
    bool _hasDefault = false;
    bool _packed = false;
};

}  // namespace kovalta
