#pragma once

#include "records/expense.h"
#include "core/widgets/app_dialog.h"

#include <QGraphicsView>
#include <QCoroTask>

#include <optional>

class QGraphicsPixmapItem;
class QLabel;
class QProgressBar;
class QStackedWidget;

namespace kovalta {

class ReceiptOpener;

// The photo, scaled to fit at first; the wheel and the keys +, - and 0 zoom,
// dragging pans.
class ZoomableImageView : public QGraphicsView {
    Q_OBJECT
public:
    explicit ZoomableImageView(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    void zoomBy(double factor);
    void fitWhole();
    double zoom() const { return transform().m11(); }
    bool hasImage() const { return _item != nullptr; }

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QGraphicsPixmapItem* _item = nullptr;
    bool _fitted = true;
};

// One evidence photo, from the disk or from the server, with zoom and a
// download button.
class ReceiptPhotoViewerDialog : public AppDialog {
    Q_OBJECT
public:
    ReceiptPhotoViewerDialog(QString photoPath, std::optional<Expense> expense, const ReceiptOpener* opener,
                             QWidget* parent);
    static QCoro::Task<> show(QWidget* context, QString photoPath, std::optional<Expense> expense,
                              const ReceiptOpener* opener);

    ZoomableImageView* imageView() const { return _view; }
    // The address or path the image is read from, once resolved.
    const QString& resolvedUrl() const { return _resolvedUrl; }
    bool isResolving() const { return _isResolving; }

private:
    QCoro::Task<> _resolveUrl();
    QCoro::Task<> _loadRemote();
    void _loadLocal();
    void _showProblem(const QString& icon, const QString& text);
    QCoro::Task<> _download();

    QString _photoPath;
    std::optional<Expense> _expense;
    const ReceiptOpener* _opener;
    bool _isResolving = true;
    QString _resolvedUrl;
    QStackedWidget* _stack;
    QProgressBar* _progress;
    ZoomableImageView* _view;
    QLabel* _problemIcon;
    QLabel* _problemText;
};

}  // namespace kovalta
