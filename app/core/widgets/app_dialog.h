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
// the buttons at the bottom right. Every dialog takes its keys and its size
// from here: Escape closes it only when it is dismissible, Enter presses the
// default button (none, nothing happens), and it opens no larger than the
// window under it.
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
    // At most `maxContentWidth` of content, and never wider or taller than the
    // window it opens over (the content scrolls then).
    void fitToWindow(int maxContentWidth);
    // A paragraph of wrapped text in the content column.
    QLabel* addParagraph(const QString& text, const QString& role = {});
    // A tinted box (tone: "primary", "error" or "warning") holding a heading and lines.
    QWidget* addTintedBox(const QString& tone, const QString& heading, const QStringList& lines,
                          const QString& iconName = {});

protected:
    // A dialog that lays out its own content (no title row, column or button row).
    explicit AppDialog(QWidget* parent);
    // For a dialog with its own layout: `preferred`, but no larger than the window it opens over.
    void fitToWindow(QSize preferred);
    // What Escape does to a dismissible dialog.
    virtual void dismiss() { reject(); }
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // What stays visible of the window around the dialog.
    QSize roomInWindow() const;
    QLabel* _title = nullptr;
    QVBoxLayout* _content = nullptr;
    QHBoxLayout* _buttons = nullptr;
    bool _dismissible = false;
    bool _hasDefault = false;
    bool _packed = false;
};

}  // namespace kovalta
