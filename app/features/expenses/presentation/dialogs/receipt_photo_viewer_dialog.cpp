/*
 * Shows one evidence photo in a dialog where the user can zoom, pan and download it. The
 * constructor lays out a three-page stack (progress bar, zoomable view, problem message) and then
 * starts _resolveUrl. That step turns a server path into an address when needed, then hands off to
 * _loadRemote for http(s) addresses or to _loadLocal for anything else. Each loader ends on either
 * the image page or the problem page. QCoro tasks start running at once, so a local path is read
 * before the constructor returns. ZoomableImageView remembers whether the image is fitted, and
 * refits on resize only until the user zooms.
 */
#include "features/expenses/presentation/dialogs/receipt_photo_viewer_dialog.h"

#include "core/common/dates.h"
#include "core/common/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/text_style.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "features/expenses/domain/services/receipt_trust.h"

#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace kovalta {

namespace {
// Each wheel notch or +/- key multiplies the view scale by this or divides by it; the scale that
// zoom() reads back is held between kMinZoom and kMaxZoom.
constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 20.0;

// Only the lowercase prefixes match, because startsWith compares case-sensitively here; anything
// else is treated as a path.
bool isWebAddress(const QString& text) { return text.startsWith(u"http://") || text.startsWith(u"https://"); }
}  // namespace

ZoomableImageView::ZoomableImageView(QWidget* parent) : QGraphicsView(parent) {
    setObjectName(QStringLiteral("photo_viewer_image"));
    setAccessibleName(QStringLiteral("Fotografía de evidencia"));
    setScene(new QGraphicsScene(this));
    viewport()->setAccessibleName(accessibleName());
    // Dragging pans through the scroll bars, and zooming keeps the point under the cursor in
    // place; StrongFocus lets the view take focus by click or tab, so the zoom keys reach it.
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setRenderHint(QPainter::SmoothPixmapTransform);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(QColor(0x12, 0x12, 0x12));
    setFocusPolicy(Qt::StrongFocus);
}

// clear() deletes the previous pixmap item, and the scene rect is pinned to the new image's bounds
// so the scrollable area fits this image alone; every new image starts fitted.
void ZoomableImageView::setImage(const QImage& image) {
    scene()->clear();
    _item = scene()->addPixmap(QPixmap::fromImage(image));
    scene()->setSceneRect(_item->boundingRect());
    _fitted = true;
    fitWhole();
}

void ZoomableImageView::fitWhole() {
    if (!_item) return;
    resetTransform();
    fitInView(_item, Qt::KeepAspectRatio);
    _fitted = true;
}

// Clamps the resulting scale rather than the factor, then scales by the ratio needed to reach it:
// at scale 18 a 1.25 step would give 22.5, so the target becomes 20 and the view scales by 20/18,
// about 1.11. m11 can stand for the scale because x and y are always scaled alike, here and in
// fitWhole. Without an image nothing changes.
void ZoomableImageView::zoomBy(double factor) {
    if (!_item) return;
    const double target = std::clamp(zoom() * factor, kMinZoom, kMaxZoom);
    scale(target / zoom(), target / zoom());
    _fitted = false;
}

// Vertical wheel movement zooms instead of scrolling; a purely horizontal turn has no y delta and
// is left alone.
void ZoomableImageView::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) return;
    zoomBy(delta > 0 ? kZoomStep : 1 / kZoomStep);
    event->accept();
}

// = does the same as +, 0 returns to the fitted view, and every other key goes to QGraphicsView,
// so the arrow keys still scroll.
void ZoomableImageView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoomBy(kZoomStep); return;
    case Qt::Key_Minus: zoomBy(1 / kZoomStep); return;
    case Qt::Key_0: fitWhole(); return;
    default: QGraphicsView::keyPressEvent(event);
    }
}

// Refits only while the user has not zoomed; after zoomBy, the chosen scale survives window
// resizes.
void ZoomableImageView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    if (_fitted) fitWhole();
}

// The layout has to be complete before loading starts, because loading a local file can switch the
// stack page before this constructor returns.
ReceiptPhotoViewerDialog::ReceiptPhotoViewerDialog(QString photoPath, std::optional<Expense> expense,
                                                   const ReceiptOpener* opener, QWidget* parent)
    : AppDialog(parent), _photoPath(std::move(photoPath)), _expense(std::move(expense)), _opener(opener) {
    setObjectName(QStringLiteral("receipt_photo_viewer"));
    const auto& c = AppTheme::current().scheme();
    const QString title = _expense ? QStringLiteral("Evidencia: %1").arg(_expense->proveedor())
                                   : QStringLiteral("Fotografía de Evidencia");
    setWindowTitle(title);
    setDismissible(true);
    setMaximumSize(800, 850);
    fitToWindow(QSize(760, 680));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);

    auto* header = new QHBoxLayout;
    header->addWidget(MaterialIcons::label(QStringLiteral("photo_camera"), c.primary, 26, this));
    auto* titles = new QVBoxLayout;
    auto* titleLabel = plainLabel(title, this);
    setTextStyle(titleLabel, TextSize::subtitle, QFont::DemiBold);
    titles->addWidget(titleLabel);
    if (_expense) {
        auto* line = plainLabel(
            QStringLiteral("%1 • %2").arg(formatMoneyMxn(_expense->monto()), formatDate(_expense->fecha())), this);
        line->setProperty("role", QStringLiteral("muted"));
        titles->addWidget(line);
    }
    header->addLayout(titles, 1);
    auto iconButton = [&](const QString& name, const QString& icon, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setIcon(MaterialIcons::icon(icon, c.onSurfaceVariant, 22));
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        header->addWidget(b);
        return b;
    };
    // Both download buttons run the same task. The header close icon rejects and the footer
    // "Cerrar" accepts, so callers can tell the two apart.
    connect(iconButton(QStringLiteral("photo_viewer_download_icon_button"), QStringLiteral("download"),
                       QStringLiteral("Descargar fotografía")),
            &QToolButton::clicked, this, [this] { _download(); });
    connect(
        iconButton(QStringLiteral("photo_viewer_close_icon_button"), QStringLiteral("close"), QStringLiteral("Cerrar")),
        &QToolButton::clicked, this, &QDialog::reject);
    column->addLayout(header);

    // Page order matters: index 0 is the loading page, 1 the image view and 2 the problem page,
    // and the loaders and _showProblem switch pages by these numbers.
    _stack = new QStackedWidget(this);
    auto* loading = new QWidget(_stack);
    auto* loadingLayout = new QVBoxLayout(loading);
    _progress = new QProgressBar(loading);
    _progress->setObjectName(QStringLiteral("photo_viewer_progress"));
    // A 0..0 range keeps the bar in Qt's busy mode until _loadRemote learns the total size.
    _progress->setRange(0, 0);
    _progress->setMaximumWidth(240);
    _progress->setTextVisible(false);
    loadingLayout->addStretch();
    loadingLayout->addWidget(_progress, 0, Qt::AlignCenter);
    loadingLayout->addStretch();
    _stack->addWidget(loading);
    _view = new ZoomableImageView(_stack);
    _stack->addWidget(_view);
    auto* problem = new QWidget(_stack);
    problem->setAutoFillBackground(true);
    QPalette dark = problem->palette();
    dark.setColor(QPalette::Window, QColor(0x12, 0x12, 0x12));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    problem->setPalette(dark);
    auto* problemLayout = new QVBoxLayout(problem);
    problemLayout->addStretch();
    _problemIcon = plainLabel(problem);
    _problemIcon->setAlignment(Qt::AlignCenter);
    problemLayout->addWidget(_problemIcon);
    _problemText = plainLabel(problem);
    _problemText->setObjectName(QStringLiteral("photo_viewer_problem_text"));
    _problemText->setAlignment(Qt::AlignCenter);
    _problemText->setWordWrap(true);
    problemLayout->addWidget(_problemText);
    problemLayout->addStretch();
    _stack->addWidget(problem);
    column->addWidget(_stack, 1);

    auto* footer = new QHBoxLayout;
    footer->addWidget(MaterialIcons::label(QStringLiteral("zoom_in"), c.onSurfaceVariant, 18, this));
    auto* hint = plainLabel(QStringLiteral("Pellizco o rueda para zoom"), this);
    hint->setProperty("role", QStringLiteral("muted"));
    footer->addWidget(hint, 1);
    auto* download = new QPushButton(QStringLiteral("Descargar"), this);
    download->setObjectName(QStringLiteral("photo_viewer_download_button"));
    download->setProperty("variant", QStringLiteral("outlined"));
    download->setIcon(MaterialIcons::icon(QStringLiteral("download"), c.primary, 18));
    download->setAutoDefault(false);
    connect(download, &QPushButton::clicked, this, [this] { _download(); });
    footer->addWidget(download);
    auto* close = new QPushButton(QStringLiteral("Cerrar"), this);
    close->setObjectName(QStringLiteral("photo_viewer_close_button"));
    close->setProperty("variant", QStringLiteral("filled"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(close);
    column->addLayout(footer);

    // The returned task is not kept: it runs here up to its first suspension and finishes later on
    // its own, with QPointer checks guarding the rest.
    _resolveUrl();
}

// Shows page 2 with a large grey icon, drawn at the screen's pixel ratio, and the given text.
void ReceiptPhotoViewerDialog::_showProblem(const QString& icon, const QString& text) {
    _problemIcon->setPixmap(MaterialIcons::pixmap(icon, QColor(0x9E, 0x9E, 0x9E), 64, devicePixelRatioF()));
    _problemText->setText(text);
    _stack->setCurrentIndex(2);
}

// The QPointer tells whether the dialog was destroyed while the server path was being resolved, so
// no freed member is touched afterwards. Paths that are neither server paths nor web addresses are
// used as they are, after trimming.
QCoro::Task<> ReceiptPhotoViewerDialog::_resolveUrl() {
    QPointer self(this);
    const QString trimmed = _photoPath.trimmed();
    QString resolved = trimmed;
    if (ReceiptFileService::isCloudPath(trimmed) && !isWebAddress(trimmed))
        resolved = co_await _opener->files().resolveCloudUrl(trimmed);
    if (!self) co_return;
    _resolvedUrl = resolved;
    _isResolving = false;
    if (isWebAddress(_resolvedUrl))
        co_await _loadRemote();
    else
        _loadLocal();
}

// The checks run in this order: permission to touch the path, its existence, the opener's refusal,
// then decoding. An empty path skips the first check and fails the second, so by the time of the
// refusal check _opener is known to be non-null.
void ReceiptPhotoViewerDialog::_loadLocal() {
    // Before anything looks at the disk: someone else's path may name a network share.
    if (!_resolvedUrl.isEmpty() && !(_opener && _opener->mayTouch(_resolvedUrl))) {
        _showProblem(QStringLiteral("devices_other"), kOwnersComputerNotice);
        return;
    }
    if (_resolvedUrl.isEmpty() || !QFileInfo::exists(_resolvedUrl)) {
        _showProblem(QStringLiteral("image_not_supported"),
                     QStringLiteral("El archivo de imagen no fue encontrado en el almacenamiento local."));
        return;
    }
    if (const auto why = _opener->refusal(_resolvedUrl)) {
        _showProblem(QStringLiteral("gpp_bad"), *why);
        return;
    }
    QImageReader reader(_resolvedUrl);
    // Applies orientation metadata such as EXIF, so rotated phone photos show upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        _showProblem(QStringLiteral("broken_image"),
                     QStringLiteral("No se pudo leer la imagen: %1").arg(reader.errorString()));
        return;
    }
    _view->setImage(image);
    _stack->setCurrentIndex(1);
}

QCoro::Task<> ReceiptPhotoViewerDialog::_loadRemote() {
    QPointer self(this);
    // Dies with the viewer, and the fetch with it.
    auto* fetching = new ReceiptFetchControl(this);
    // Once the total is known, the bar leaves busy mode for a 0..1000 scale. The product is
    // computed in qint64 before the cast, so 512 received of 2048 gives 250. Without a positive
    // total the bar stays busy.
    connect(fetching, &ReceiptFetchControl::progressed, this, [this](qint64 received, qint64 total) {
        if (total > 0) {
            _progress->setRange(0, 1000);
            _progress->setValue(static_cast<int>(received * 1000 / total));
        }
    });
    const ReceiptFetch fetched = co_await _opener->files().fetcher().fetch(_resolvedUrl, fetching);
    if (!self) co_return;
    // deleteLater keeps the control alive until control returns to the event loop.
    fetching->deleteLater();
    // Only the first problem found is reported: a refusal, then a network error, then a status
    // other than 200 (a missing status reads as HTTP 0), then a body that does not decode. The
    // body is decoded only when all the earlier checks pass.
    QString error;
    QImage image;
    if (fetched.refusal)
        error = *fetched.refusal;
    else if (fetched.networkError)
        error = *fetched.networkError;
    else if (fetched.status != 200)
        error = QStringLiteral("HTTP %1").arg(fetched.status.value_or(0));
    else if (!image.loadFromData(fetched.body))
        error = QStringLiteral("El contenido no es una imagen válida.");
    if (!error.isEmpty()) {
        _showProblem(QStringLiteral("broken_image"),
                     QStringLiteral("No se pudo cargar la imagen remota:\n%1").arg(error));
        co_return;
    }
    _view->setImage(image);
    _stack->setCurrentIndex(1);
}

// Local paths get the opener's refusal check first, and a refusal is shown for five seconds
// instead of saving. Server paths go straight to the file service, and the untrimmed path is
// passed on as stored.
QCoro::Task<> ReceiptPhotoViewerDialog::_download() {
    const QString trimmed = _photoPath.trimmed();
    if (!ReceiptFileService::isCloudPath(trimmed))
        if (const auto why = _opener->refusal(trimmed)) {
            SnackBar::show(this, *why, {.durationMs = 5000});
            co_return;
        }
    QPointer self(this);
    const PhotoSave saved = co_await _opener->files().downloadPhoto(_expense, _photoPath);
    // Closed meanwhile: the file is saved all the same, and there is no one to tell.
    if (!self || saved.message().isEmpty()) co_return;
    // A failure shows in the error tone; a success also gets a check icon.
    SnackBar::show(this, saved.message(),
                   saved.failure ? SnackBarOptions{.tone = SnackTone::error}
                                 : SnackBarOptions{.tone = SnackTone::success, .icon = QStringLiteral("check_circle")});
}

// The dialog is parented to context, and this task ends when openAndWait does.
QCoro::Task<> ReceiptPhotoViewerDialog::show(QWidget* context, QString photoPath, std::optional<Expense> expense,
                                             const ReceiptOpener* opener) {
    co_await openAndWait(new ReceiptPhotoViewerDialog(std::move(photoPath), std::move(expense), opener, context));
}

}  // namespace kovalta
