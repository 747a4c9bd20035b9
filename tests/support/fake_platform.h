/*
 * Declares a fake for each platform facility, with public fields a test sets to script answers and
 * reads to see what the code asked for. FakePlatform owns one of each through shared pointers and
 * installs them together. Its fields stay reachable after construction, so a test can queue
 * answers, make preferences fail or move the clock at any point.
 */
#pragma once

#include "core/platform/platform.h"

#include <QHash>
#include <QList>
#include <QTemporaryDir>

#include <deque>
#include <memory>

namespace kovalta::testing {

using namespace kovalta::platform;

// Answers queued by the test, in order; an empty queue answers "cancelled".
class FakeFileDialogs : public FileDialogs, public ImagePicker {
public:
    // Serves both pickFile and pickImage; a nullopt entry answers as a cancel.
    std::deque<std::optional<PickedFile>> pickAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<QString>> folderAnswers;
    // pickFiles pops one list per call.
    std::deque<QStringList> filesAnswers;  // an empty list answers "cancelled"
    // Filters passed to the dialogs, oldest first.
    QList<FileFilter> filtersShown;
    QStringList suggestedNames;

    QCoro::Task<std::optional<PickedFile>> pickFile(QString title, FileFilter filter, bool withContent) override;
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, FileFilter filter) override;
    QCoro::Task<std::optional<QString>> pickFolder(QString title, QString startFolder) override;
    QCoro::Task<QStringList> pickFiles(QString title, FileFilter filter) override;
    QCoro::Task<std::optional<PickedFile>> pickImage(FileFilter filter) override;
};

class FakeStandardFolders : public StandardFolders {
public:
    explicit FakeStandardFolders(QString documents) : documents(std::move(documents)) {}
    QString documents;
    // When set, documentsFolder throws as if the folder could not be created.
    bool fail = false;
    QString documentsFolder() override;
};

class MemoryPreferencesStore : public PreferencesStore {
public:
    QHash<QString, QString> values;
    // Number of setString and remove calls so far.
    int writes = 0;
    std::optional<QString> getString(const QString& key) override;
    void setString(const QString& key, const QString& value) override;
    void remove(const QString& key) override;
    QStringList keysWithPrefix(const QString& prefix) override;
};

// Obtaining can be made to fail or to take longer than callers wait.
class FakePreferencesProvider : public PreferencesProvider {
public:
    std::shared_ptr<MemoryPreferencesStore> store = std::make_shared<MemoryPreferencesStore>();
    bool fail = false;
    // A nonzero delay makes obtain wait on a timer before answering or failing.
    std::chrono::milliseconds delay{0};
    // Counts every call, including ones that end up failing.
    int obtainCalls = 0;
    QCoro::Task<std::shared_ptr<PreferencesStore>> obtain() override;
};

class FakeUrlLauncher : public UrlLauncher {
public:
    QList<QUrl> launched;
    bool canLaunchAnswer = true;
    bool launchAnswer = true;
    // canLaunch and launch answer independently; launch records the url even when it answers
    // false.
    bool canLaunch(const QUrl&) override { return canLaunchAnswer; }
    bool launch(const QUrl& url) override {
        launched << url;
        return launchAnswer;
    }
};

class FakeFileManager : public FileManager {
public:
    QStringList revealed;
    bool answer = true;
    bool revealFile(const QString& path) override {
        revealed << path;
        return answer;
    }
};

class FakeClipboard : public Clipboard {
public:
    QString text;
    void setText(const QString& t) override { text = t; }
};

class FakeClock : public Clock {
public:
    // The clock stands still; a test moves it by assigning current.
    QDateTime current = QDateTime(QDate(2026, 6, 15), QTime(12, 0));
    QDateTime now() override { return current; }
};

// Installs fakes for every facility for the fixture's lifetime; the token
// protector is the real one over a key file in a temporary folder.
class FakePlatform {
public:
    FakePlatform();
    // Declared before folders and tokens, so the directory exists when the constructor builds
    // paths in it.
    QTemporaryDir dir;
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    std::shared_ptr<FakeStandardFolders> folders;
    std::shared_ptr<FakePreferencesProvider> preferences = std::make_shared<FakePreferencesProvider>();
    std::shared_ptr<FakeUrlLauncher> urls = std::make_shared<FakeUrlLauncher>();
    std::shared_ptr<FakeFileManager> fileManager = std::make_shared<FakeFileManager>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<TokenProtector> tokens;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    MemoryPreferencesStore& prefs() { return *preferences->store; }

private:
    // Declared last, so it is destroyed first and the override ends before the fixture's fakes and
    // temporary dir go.
    std::unique_ptr<Platform::Override> _override;
};

}  // namespace kovalta::testing
