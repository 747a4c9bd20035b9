#pragma once

#include "features/expenses/data/sync/local_receipts.h"
#include "features/expenses/domain/services/receipt_file_service.h"

#include <QString>
#include <QCoroTask>

#include <optional>

namespace kovalta {

class Trip;
class User;

// Opens the receipts of one trip's expenses. A server copy always opens; a
// local path opens (or is shown in its folder) only when it names an existing
// regular file of a receipt type on a trip of the signed-in user: device paths
// come from other people's computers too, and opening a file runs whatever
// the system associates with it.
class ReceiptOpener {
public:
    static inline const QStringList kReceiptExtensions = {
        QStringLiteral("xml"), QStringLiteral("pdf"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
        QStringLiteral("png"), QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("gif")};

    // `signedIn` absent: nobody's local files are trusted.
    ReceiptOpener(const ReceiptFileService* files, const Trip& trip, const User* signedIn);

    const ReceiptFileService& files() const { return *_files; }
    bool localFilesTrusted() const { return _localFilesTrusted; }
    // What a save of these expenses may do with their local receipt paths.
    LocalReceipts localReceipts() const {
        return _localFilesTrusted ? LocalReceipts::upload : LocalReceipts::keepAsText;
    }

    // The stored path as the screens show it. A local path the rule does not
    // let through is not looked at on the disk at all (a network path would
    // reach its host): onOwnersComputer, with kOwnersComputerNotice.
    ReceiptFileInfo inspect(const std::optional<QString>& path,
                            const std::optional<QString>& expectedExtension = std::nullopt) const;
    // As inspect, by an opener that may be absent: then nobody's local files are trusted.
    static ReceiptFileInfo inspect(const ReceiptOpener* opener, const std::optional<QString>& path,
                                   const std::optional<QString>& expectedExtension = std::nullopt);
    // Whether the path may be looked at here: a server copy, or a local path the rule lets through.
    bool mayTouch(const QString& path) const;

    // Why this path must not be opened here, in Spanish; nothing when it may.
    std::optional<QString> refusal(const QString& path) const;

    struct Outcome {
        bool opened = false;
        std::optional<QString> refusal;  // set when nothing was tried
    };
    // As ReceiptFileService's, after the rule; may throw as those do.
    QCoro::Task<Outcome> open(QString path) const;
    QCoro::Task<Outcome> showInFolder(QString path) const;

private:
    using FileAction = QCoro::Task<bool> (ReceiptFileService::*)(QString) const;
    QCoro::Task<Outcome> _run(QString path, FileAction action) const;
    // The checked file's own path for a local receipt the rule lets through.
    std::optional<QString> checkedLocalPath(const QString& path, QString* refusal) const;

    const ReceiptFileService* _files;
    bool _localFilesTrusted;
};

}  // namespace kovalta
