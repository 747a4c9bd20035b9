#pragma once

#include "core/common/latest_load.h"
#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QCoroTask>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace kovalta {

class ReceiptFetchControl;
class ReceiptOpener;

// One receipt row of the expense form: icon, label, the linked file's name
// ("No adjunto" without one), and the buttons to pick, change or unlink it.
class AttachmentTile : public QFrame {
    Q_OBJECT
public:
    // `idPrefix` names the buttons: "{idPrefix}_attach_button", "{idPrefix}_unlink_button".
    AttachmentTile(const QString& label, const QString& iconName, const QColor& color, const QString& idPrefix,
                   QWidget* parent = nullptr);
    void setPath(const std::optional<QString>& path);

Q_SIGNALS:
    void pickRequested();
    void unlinkRequested();

private:
    QString _label;
    QLabel* _fileName;
    QToolButton* _unlink;
    QPushButton* _pick;
};

// The evidence photo row: a button to take one, or the thumbnail (which opens
// the viewer) with buttons to change or remove it.
class PhotoAttachmentTile : public QFrame {
    Q_OBJECT
public:
    static constexpr int kThumbnailSize = 60;

    // `opener` decides whether a local photo may be read here; absent: none may.
    explicit PhotoAttachmentTile(const ReceiptOpener* opener, QWidget* parent = nullptr);
    void setPath(const std::optional<QString>& path);
    // What the thumbnail shows: "photo", "broken" (the address did not answer
    // an image), "unavailable" (no file at a local path, or a server path) or
    // "elsewhere" (a local path of someone else's trip, never read here).
    QString thumbnailState() const { return _thumbnailState; }

Q_SIGNALS:
    void pickRequested();
    void removeRequested();
    void viewRequested();

private:
    QCoro::Task<> _loadThumbnail(QString path);
    void _showThumbnail(const QPixmap& photo, const QString& fallbackIcon);

    const ReceiptOpener* _opener;
    QWidget* _empty;
    QWidget* _attached;
    QWidget* _actions;
    QPushButton* _thumbnail;
    QLabel* _fileName;
    QString _thumbnailState;
    LatestLoad _thumbnailLoads{this};
    QPointer<ReceiptFetchControl> _thumbnailFetch;
};

}  // namespace kovalta
