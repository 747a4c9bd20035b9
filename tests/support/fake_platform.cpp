/*
 * Implements the test fakes behind each platform facility: dialogs answer from queues the test
 * fills, preferences live in a hash, and the provider can fail or be slowed. FakePlatform builds
 * the fakes, bundles them into Facilities and keeps a Platform::Override alive for its own
 * lifetime, so code that asks the platform meets these fakes until the fixture is destroyed.
 */
#include "support/fake_platform.h"

#include "core/common/errors.h"
#include "core/platform/qt_facilities.h"

#include <QCoroTimer>
#include <QDir>

namespace kovalta::testing {

namespace {
// Pops the oldest queued answer; an empty queue yields nullopt, which the dialog methods return as
// a cancelled pick.
template <typename T>
std::optional<T> next(std::deque<std::optional<T>>& queue) {
    if (queue.empty()) return std::nullopt;
    auto answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}
}  // namespace

QCoro::Task<std::optional<PickedFile>> FakeFileDialogs::pickFile(QString, FileFilter filter, bool) {
    // Every filter shown by pickFile, saveFile, pickFiles and pickImage is appended here, in call
    // order.
    filtersShown << filter;
    co_return next(pickAnswers);
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::saveFile(QString, QString suggestedName, FileFilter filter) {
    filtersShown << filter;
    suggestedNames << suggestedName;
    co_return next(saveAnswers);
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::pickFolder(QString, QString) { co_return next(folderAnswers); }

QCoro::Task<QStringList> FakeFileDialogs::pickFiles(QString, FileFilter filter) {
    filtersShown << filter;
    if (filesAnswers.empty()) co_return QStringList();
    QStringList answer = std::move(filesAnswers.front());
    filesAnswers.pop_front();
    co_return answer;
}

QCoro::Task<std::optional<PickedFile>> FakeFileDialogs::pickImage(FileFilter filter) {
    filtersShown << filter;
    // Shares pickAnswers with pickFile, so one queue serves both kinds of pick in call order.
    co_return next(pickAnswers);
}

QString FakeStandardFolders::documentsFolder() {
    // The folder is created on demand; fail throws the same FileSystemError a failed mkpath gives.
    if (fail || !QDir().mkpath(documents))
        throw FileSystemError(QStringLiteral("No se pudo crear la carpeta de documentos"), documents);
    return documents;
}

std::optional<QString> MemoryPreferencesStore::getString(const QString& key) {
    auto it = values.constFind(key);
    if (it == values.constEnd()) return std::nullopt;
    return *it;
}

void MemoryPreferencesStore::setString(const QString& key, const QString& value) {
    // Counts every write, even one that stores the same value again.
    ++writes;
    values.insert(key, value);
}

void MemoryPreferencesStore::remove(const QString& key) {
    ++writes;
    values.remove(key);
}

QStringList MemoryPreferencesStore::keysWithPrefix(const QString& prefix) {
    QStringList keys;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (it.key().startsWith(prefix)) keys << it.key();
    // Sorted so the result does not depend on QHash iteration order.
    keys.sort();
    return keys;
}

QCoro::Task<std::shared_ptr<PreferencesStore>> FakePreferencesProvider::obtain() {
    ++obtainCalls;
    // Answer decided now: a slow obtain outlives callers that gave up, and
    // may finish after this provider (and its test) is gone.
    std::shared_ptr<PreferencesStore> answer = store;
    const bool failing = fail;
    // With zero delay the coroutine never suspends before it returns or throws.
    if (delay.count() > 0) {
        QTimer timer;
        timer.start(delay);
        co_await timer;
    }
    if (failing) throw StateError(QStringLiteral("almacén no disponible"));
    co_return answer;
}

FakePlatform::FakePlatform() {
    folders = std::make_shared<FakeStandardFolders>(dir.filePath(QStringLiteral("Documents")));
    // The token protector is the real one, with its key file inside the temporary dir; the dialogs
    // object is installed both as file dialogs and as image picker.
    tokens = std::make_shared<SodiumTokenProtector>(dir.filePath(QStringLiteral("token.key")), false);
    Facilities f;
    f.fileDialogs = dialogs;
    f.imagePicker = dialogs;
    f.standardFolders = folders;
    f.preferences = preferences;
    f.urlLauncher = urls;
    f.fileManager = fileManager;
    f.clipboard = clipboard;
    f.tokenProtector = tokens;
    f.clock = clock;
    _override = std::make_unique<Platform::Override>(std::move(f));
}

}  // namespace kovalta::testing
