/*
 * Shows Qt file dialogs as coroutines and turns their answers into paths or picked files. Each
 * public method builds a dialog through makeDialog, sets its file mode and a name filter rebuilt
 * by qtNameFilter, then awaits runDialog. runDialog opens the dialog without blocking and resumes
 * when it finishes; an empty list means the user cancelled. pickOne serves both pickFile and
 * pickImage. It can also read the chosen file's bytes, and throws FileSystemError when the file
 * cannot be opened.
 */
#include "core/common/errors.h"
#include "core/platform/qt_facilities.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

namespace kovalta::platform {

namespace {
// Qt reads the patterns inside the label's parentheses; our labels separate
// them with commas, so the patterns are rebuilt from the extension list.
QString qtNameFilter(const FileFilter& filter) {
    QString label = filter.label;
    // Strips a trailing parenthesised part and the spaces around it, so "Images (png, jpg)" with
    // extensions {png, jpg} becomes "Images", then "Images (*.png *.jpg)".
    label.remove(QRegularExpression(QStringLiteral(R"(\s*\([^)]*\)\s*$)")));
    QStringList patterns;
    for (const auto& ext : filter.extensions) patterns << QStringLiteral("*.") + ext;
    return QStringLiteral("%1 (%2)").arg(label, patterns.join(u' '));
}

QCoro::Task<QStringList> runDialog(QFileDialog* dialog) {
    // The guard turns null if the dialog is destroyed while the coroutine waits, so every later
    // use of the dialog checks it first.
    QPointer guard(dialog);
    // The dialog must outlive closing so that selectedFiles can still be read after finished; it
    // is released with deleteLater below.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // open() shows the dialog window-modal and returns at once; the coroutine suspends on the next
    // line instead of blocking in exec().
    dialog->open();
    const int result = co_await qCoro(dialog, &QFileDialog::finished);
    QStringList picked;
    // A rejected dialog, or one already destroyed, yields an empty list, which every caller reads
    // as cancellation.
    if (guard && result == QDialog::Accepted) picked = dialog->selectedFiles();
    if (guard) dialog->deleteLater();
    co_return picked;
}

QFileDialog* makeDialog(const QString& title) {
    // When no window is active the parent is null and the dialog becomes a top-level window.
    auto* dialog = new QFileDialog(QApplication::activeWindow(), title);
    dialog->setOption(QFileDialog::DontUseNativeDialog, false);
    return dialog;
}

QCoro::Task<std::optional<PickedFile>> pickOne(QString title, FileFilter filter, bool withContent) {
    auto* dialog = makeDialog(title);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(qtNameFilter(filter));
    const auto files = co_await runDialog(dialog);
    if (files.isEmpty()) co_return std::nullopt;
    // Holds the full path, the bare file name and empty bytes, which are filled only when content
    // is requested.
    PickedFile picked{files.first(), QFileInfo(files.first()).fileName(), {}};
    if (withContent) {
        QFile file(picked.path);
        // The exception leaves the coroutine and reaches whoever awaits pickFile or pickImage.
        if (!file.open(QIODevice::ReadOnly)) throw FileSystemError(QStringLiteral("Cannot open file"), picked.path);
        picked.bytes = file.readAll();
    }
    co_return picked;
}
}  // namespace

QCoro::Task<std::optional<PickedFile>> QtFileDialogs::pickFile(QString title, FileFilter filter, bool withContent) {
    co_return co_await pickOne(std::move(title), std::move(filter), withContent);
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(QString title, QString suggestedName, FileFilter filter) {
    auto* dialog = makeDialog(title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(qtNameFilter(filter));
    dialog->selectFile(suggestedName);
    const auto files = co_await runDialog(dialog);
    if (files.isEmpty()) co_return std::nullopt;
    co_return files.first();
}

QCoro::Task<std::optional<QString>> QtFileDialogs::pickFolder(QString title, QString startFolder) {
    auto* dialog = makeDialog(title);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setDirectory(startFolder);
    const auto files = co_await runDialog(dialog);
    if (files.isEmpty()) co_return std::nullopt;
    co_return files.first();
}

QCoro::Task<QStringList> QtFileDialogs::pickFiles(QString title, FileFilter filter) {
    auto* dialog = makeDialog(title);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(qtNameFilter(filter));
    co_return co_await runDialog(dialog);
}

QCoro::Task<std::optional<PickedFile>> QtImagePicker::pickImage(FileFilter filter) {
    co_return co_await pickOne(QStringLiteral("Seleccionar imagen"), std::move(filter), true);
}

}  // namespace kovalta::platform
