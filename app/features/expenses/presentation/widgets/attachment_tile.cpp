/*
 * Builds the receipt rows of the expense form. AttachmentTile shows a receipt's file name and
 * turns the path into button labels. PhotoAttachmentTile switches between a take-photo button and
 * a thumbnail with change and remove buttons, and draws the thumbnail from a local file or an
 * http(s) address. Both only emit signals for picking, unlinking, removing or viewing; the owner
 * acts and then calls setPath again, the one place where their look is updated.
 */
#include "features/expenses/presentation/widgets/attachment_tile.h"

#include "core/common/file_names.h"
#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "features/expenses/data/receipts/receipt_fetcher.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "features/expenses/domain/services/receipt_trust.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovalta {

namespace {

QPushButton* textButton(const QString& text, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setProperty("variant", QStringLiteral("text"));
    return button;
}

// A null picture when the address does not answer an image.
QCoro::Task<QPixmap> fetchPhoto(const ReceiptFetcher& fetcher, QString address, ReceiptFetchControl* control) {
    const ReceiptFetch fetched = co_await fetcher.fetch(std::move(address), control);
    QPixmap photo;
    // A failed fetch and a body that does not decode both leave the pixmap null, which the caller
    // draws as a broken image.
    if (fetched.succeeded()) photo.loadFromData(fetched.body);
    co_return photo;
}

}  // namespace

// _label must be set before the closing setPath, because setPath reads it for the pick button's
// accessible name. The row starts empty: "No adjunto", no unlink button, "Adjuntar".
AttachmentTile::AttachmentTile(const QString& label, const QString& iconName, const QColor& color,
                               const QString& idPrefix, QWidget* parent)
    : QFrame(parent) {
    setObjectName(idPrefix + QStringLiteral("_tile"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->addWidget(MaterialIcons::label(iconName, color, 26, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = plainLabel(label, this);
    title->setProperty("role", QStringLiteral("sectionLabel"));
    texts->addWidget(title);
    _fileName = plainLabel(this);
    _fileName->setObjectName(idPrefix + QStringLiteral("_file_name"));
    // A long name is cut rather than widening the dialog.
    _fileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _fileName->setProperty("role", QStringLiteral("muted"));
    _fileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(_fileName);
    row->addLayout(texts, 1);
    _unlink = new QToolButton(this);
    _unlink->setObjectName(idPrefix + QStringLiteral("_unlink_button"));
    _unlink->setToolTip(QStringLiteral("Desvincular"));
    _unlink->setAccessibleName(QStringLiteral("Desvincular ") + label);
    _unlink->setIcon(MaterialIcons::icon(QStringLiteral("link_off"), AppTheme::current().scheme().error, 20));
    // The buttons only re-emit as signals; the tile never changes its own path.
    connect(_unlink, &QToolButton::clicked, this, &AttachmentTile::unlinkRequested);
    row->addWidget(_unlink);
    _pick = textButton(QString(), idPrefix + QStringLiteral("_attach_button"), this);
    connect(_pick, &QPushButton::clicked, this, &AttachmentTile::pickRequested);
    row->addWidget(_pick);
    _label = label;
    setPath(std::nullopt);
}

void AttachmentTile::setPath(const std::optional<QString>& path) {
    // A path made only of spaces counts as no file. The name shown is the last segment of the path
    // as given, and the unlink button is visible only while something is linked.
    const bool attached = path && !path->trimmed().isEmpty();
    _fileName->setText(attached ? lastPathSegment(*path) : QStringLiteral("No adjunto"));
    _unlink->setVisible(attached);
    _pick->setText(attached ? QStringLiteral("Cambiar") : QStringLiteral("Adjuntar"));
    // Three rows have the same buttons; a screen reader hears which receipt each one acts on.
    _pick->setAccessibleName(_pick->text() + u' ' + _label);
}

// Three stacked rows: the empty row with the take-photo button, the attached row with thumbnail
// and name, and the change/remove row. setPath shows either the first row or the other two.
PhotoAttachmentTile::PhotoAttachmentTile(const ReceiptOpener* opener, QWidget* parent)
    : QFrame(parent), _opener(opener) {
    setObjectName(QStringLiteral("expense_photo_tile"));
    const auto& c = AppTheme::current().scheme();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 4, 0, 4);

    _empty = new QWidget(this);
    auto* emptyRow = new QHBoxLayout(_empty);
    emptyRow->setContentsMargins(0, 0, 0, 0);
    auto* take = new QPushButton(QStringLiteral("Tomar foto de evidencia / ticket"), _empty);
    take->setObjectName(QStringLiteral("expense_photo_take_button"));
    take->setProperty("variant", QStringLiteral("outlined"));
    take->setIcon(MaterialIcons::icon(QStringLiteral("photo_camera"), c.primary, 18));
    connect(take, &QPushButton::clicked, this, &PhotoAttachmentTile::pickRequested);
    emptyRow->addWidget(take, 1);
    stack->addWidget(_empty);

    _attached = new QWidget(this);
    auto* row = new QHBoxLayout(_attached);
    row->setContentsMargins(0, 0, 0, 0);
    _thumbnail = new QPushButton(_attached);
    _thumbnail->setObjectName(QStringLiteral("expense_photo_thumbnail"));
    _thumbnail->setFixedSize(kThumbnailSize, kThumbnailSize);
    _thumbnail->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
    _thumbnail->setFlat(true);
    _thumbnail->setToolTip(QStringLiteral("Ver foto en grande"));
    _thumbnail->setAccessibleName(QStringLiteral("Ver foto en grande"));
    // The thumbnail and the link below the name both open the viewer.
    connect(_thumbnail, &QPushButton::clicked, this, &PhotoAttachmentTile::viewRequested);
    row->addWidget(_thumbnail);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* caption = plainLabel(QStringLiteral("Foto de Evidencia / Ticket"), _attached);
    caption->setProperty("role", QStringLiteral("sectionLabel"));
    texts->addWidget(caption);
    _fileName = plainLabel(_attached);
    _fileName->setObjectName(QStringLiteral("expense_photo_file_name"));
    _fileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _fileName->setProperty("role", QStringLiteral("muted"));
    texts->addWidget(_fileName);
    auto* view =
        textButton(QStringLiteral("Toca para ver en grande"), QStringLiteral("expense_photo_view_link"), _attached);
    view->setCursor(Qt::PointingHandCursor);
    connect(view, &QPushButton::clicked, this, &PhotoAttachmentTile::viewRequested);
    texts->addWidget(view, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    stack->addWidget(_attached);
    _actions = new QWidget(this);
    auto* actions = new QHBoxLayout(_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch(1);
    auto* change = textButton(QStringLiteral("Cambiar foto"), QStringLiteral("expense_photo_change_button"), _actions);
    change->setIcon(MaterialIcons::icon(QStringLiteral("photo_camera"), c.primary, 18));
    connect(change, &QPushButton::clicked, this, &PhotoAttachmentTile::pickRequested);
    actions->addWidget(change);
    auto* remove = textButton(QStringLiteral("Eliminar foto"), QStringLiteral("expense_photo_remove_button"), _actions);
    remove->setIcon(MaterialIcons::icon(QStringLiteral("delete"), c.error, 18));
    connect(remove, &QPushButton::clicked, this, &PhotoAttachmentTile::removeRequested);
    actions->addWidget(remove);
    stack->addWidget(_actions);
    setPath(std::nullopt);
}

void PhotoAttachmentTile::setPath(const std::optional<QString>& path) {
    const bool attached = path && !path->trimmed().isEmpty();
    _empty->setVisible(!attached);
    _attached->setVisible(attached);
    _actions->setVisible(attached);
    // The earlier load is dropped and its fetch control deleted before the early return, so even
    // clearing the path keeps a load started for an older path from drawing here. _thumbnailFetch
    // is a QPointer, so an already destroyed control deletes as null, which does nothing.
    _thumbnailLoads.drop();
    // The photo shown before is no longer wanted.
    delete _thumbnailFetch;
    if (!attached) return;
    // Without an opener nothing is readable. An unreadable path keeps its name but gets the notice
    // both inline and as a tooltip, and its thumbnail shows devices_other without touching the
    // path; a readable path clears any earlier tooltip.
    const bool readable = _opener && _opener->mayTouch(*path);
    _fileName->setText(readable ? lastPathSegment(*path)
                                : QStringLiteral("%1 · %2").arg(lastPathSegment(*path), kOwnersComputerNotice));
    _fileName->setToolTip(readable ? QString() : kOwnersComputerNotice);
    if (!readable) {
        _showThumbnail(QPixmap(), QStringLiteral("devices_other"));
        return;
    }
    // The returned task starts at once and is not kept.
    _loadThumbnail(path->trimmed());
}

QCoro::Task<> PhotoAttachmentTile::_loadThumbnail(QString path) {
    // Only http(s) addresses are fetched. Anything else is read when it is an existing local file;
    // a missing file or a server path leaves the pixmap null, which shows image_not_supported and
    // reports "unavailable".
    const bool remote = path.startsWith(u"http://") || path.startsWith(u"https://");
    if (!remote) {
        // Other server paths are resolved by the photo viewer, not here.
        QPixmap photo;
        if (QFileInfo(path).isFile()) photo.load(path);
        _showThumbnail(photo, QStringLiteral("image_not_supported"));
        co_return;
    }
    // The hourglass marks the thumbnail as loading while the fetch runs; the new control is stored
    // so the next setPath can delete it.
    _showThumbnail(QPixmap(), QStringLiteral("hourglass_empty"));
    _thumbnailFetch = new ReceiptFetchControl(this);
    auto answer = co_await _thumbnailLoads.run(fetchPhoto(_opener->files().fetcher(), path, _thumbnailFetch));
    if (!answer) co_return;  // gone, or another photo was set meanwhile
    // A load with no value and a null pixmap from fetchPhoto both fall back to the broken-image
    // icon.
    _showThumbnail(answer->value.value_or(QPixmap()), QStringLiteral("broken_image"));
}

// Draws into a square of kThumbnailSize logical pixels at the screen's pixel ratio, so at ratio 2
// the pixmap is 120 by 120. A photo is scaled to cover the square and its middle is cut out: a
// 4000 by 3000 photo at ratio 1 becomes 80 by 60 with offset (10, 0), so columns 10 to 69 are
// drawn.
void PhotoAttachmentTile::_showThumbnail(const QPixmap& photo, const QString& fallbackIcon) {
    const auto& c = AppTheme::current().scheme();
    const qreal ratio = devicePixelRatioF();
    QPixmap tile(QSize(kThumbnailSize, kThumbnailSize) * ratio);
    tile.setDevicePixelRatio(ratio);
    tile.fill(c.surfaceVariant);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!photo.isNull()) {
        const QPixmap scaled = photo.scaled(tile.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QPoint offset((scaled.width() - tile.width()) / 2, (scaled.height() - tile.height()) / 2);
        painter.drawPixmap(QPointF(0, 0), scaled, QRectF(offset, tile.size()));
        _thumbnailState = QStringLiteral("photo");
    } else {
        // Without a photo, a 28-pixel icon sits in the middle, (60 - 28) / 2 = 16 from each edge,
        // and the icon name sets thumbnailState; any name not listed, such as hourglass_empty,
        // reads as "loading".
        const int glyph = 28;
        painter.drawPixmap(QPointF((kThumbnailSize - glyph) / 2.0, (kThumbnailSize - glyph) / 2.0),
                           MaterialIcons::pixmap(fallbackIcon, c.onSurfaceVariant, glyph, ratio));
        _thumbnailState = fallbackIcon == u"broken_image"          ? QStringLiteral("broken")
                          : fallbackIcon == u"image_not_supported" ? QStringLiteral("unavailable")
                          : fallbackIcon == u"devices_other"       ? QStringLiteral("elsewhere")
                                                                   : QStringLiteral("loading");
    }
    // The magnifier mark in the corner says the photo opens larger.
    painter.setBrush(QColor(0, 0, 0, 140));
    // The circle spans 38 to 58 on each axis, and the 16-pixel icon at 40 sits 2 pixels inside it
    // on every side.
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(kThumbnailSize - 22, kThumbnailSize - 22, 20, 20));
    painter.drawPixmap(QPointF(kThumbnailSize - 20, kThumbnailSize - 20),
                       MaterialIcons::pixmap(QStringLiteral("zoom_in"), Qt::white, 16, ratio));
    painter.end();
    _thumbnail->setIcon(QIcon(tile));
}

}  // namespace kovalta
