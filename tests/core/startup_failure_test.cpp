/*
 * Runs the built kovalta program as a child process against a temporary home whose Documents path
 * is broken in one of three ways. It checks that the program ends normally with exit code 1,
 * prints the expected reason on standard error, draws no frame and leaves no database file. Each
 * BrokenDocuments case supplies a setup function that damages the Documents path and the reason
 * text to expect. The test builds an environment that points every standard location into the
 * temporary home. Root ignores folder permissions, so when the test runs as root the read-only
 * case drops the child's privileges before it starts.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <grp.h>
#include <unistd.h>

namespace {

// User and group id the child switches to when the read-only case runs as root.
constexpr uid_t kNobody = 65534;

// arrange receives the Documents path, which does not exist yet, and breaks it before the program
// starts; reason is matched after the "kovalta: " prefix; readOnly marks the case that only fails
// for a user without root rights.
struct BrokenDocuments {
    const char* name;
    std::function<void(const QString& documents)> arrange;
    const char* reason;
    bool readOnly = false;
};

class StartupWithBrokenDocuments : public ::testing::TestWithParam<BrokenDocuments> {};

// The program itself, offscreen, with a home whose documents folder cannot
// hold the local database: it must stop before any screen with exit code 1.
TEST_P(StartupWithBrokenDocuments, ExitsWithTheReasonAndNoScreen) {
    // The temporary home and everything arrange created in it are removed when the directory
    // object goes out of scope.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString documents = home.filePath("Documents");
    GetParam().arrange(documents);

    // Starting from the system environment keeps the rest of the variables, while HOME, the XDG
    // folders and KOVALTA_DATA_DIR all point inside the temporary home; XDG_DOCUMENTS_DIR is
    // removed so the documents location is looked up under the new HOME.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
    env.insert("KOVALTA_DATA_DIR", home.filePath("data"));
    env.remove("XDG_DOCUMENTS_DIR");
    // Should the program start anyway, it quits after its first frame.
    env.insert("KOVALTA_EXIT_AFTER_FIRST_FRAME", "1");

    QProcess kovalta;
    kovalta.setProcessEnvironment(env);
    // Permissions do not stop root: the read-only case runs as nobody then.
    if (GetParam().readOnly && geteuid() == 0) {
        // Read and search rights for others on the home let the child, once it runs as another
        // user, reach the Documents folder inside it.
        QFile::setPermissions(home.path(), QFile::permissions(home.path()) | QFile::ExeOther | QFile::ReadOther);
        // Runs in the child before the program is executed: supplementary groups are dropped
        // first, then the group, then the user, because after setuid the process can no longer
        // change its group; any failure exits with 99 instead of running the program as root.
        kovalta.setChildProcessModifier([] {
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(99);
        });
    }
    kovalta.start(QStringLiteral(KOVALTA_BIN_DIR "/kovalta"), {});
    // Only when the root read-only case cannot start the program is the test skipped; any other
    // start failure falls through to the checks below.
    if (!kovalta.waitForStarted(10000) && GetParam().readOnly && geteuid() == 0)
        GTEST_SKIP() << "the program cannot be run as nobody here: " << kovalta.errorString().toStdString();
    // The one-minute limit, together with the first-frame exit variable, turns a program that
    // never fails into a test failure rather than a hang.
    ASSERT_TRUE(kovalta.waitForFinished(60000)) << "the program kept running";
    const QString err = QString::fromUtf8(kovalta.readAllStandardError());
    const QString out = QString::fromUtf8(kovalta.readAllStandardOutput());

    // A normal exit with code 1 separates a reported startup failure from a crash.
    EXPECT_EQ(kovalta.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kovalta.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("kovalta: ") + GetParam().reason)) << err.toStdString();
    // Output mentioning first-frame-ms would mean a screen was drawn before the program stopped.
    EXPECT_FALSE(out.contains("first-frame-ms")) << "no screen was to be drawn";
    // Both checks are needed because in the folder case the database path exists but is a
    // directory, which is the expected state there.
    EXPECT_FALSE(QFile::exists(documents + "/Kovalta/kovalta.db") &&
                 QFileInfo(documents + "/Kovalta/kovalta.db").isFile());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupWithBrokenDocuments,
    ::testing::Values(
        BrokenDocuments{"ReadOnlyDocuments",
                        [](const QString& documents) {
                            QDir().mkpath(documents);
                            // Read and search rights for owner, group and others but no write
                            // right, so the program cannot create its Kovalta folder inside
                            // Documents.
                            QFile::setPermissions(documents, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                                 QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
                        },
                        "FileSystemException: No se pudo crear la carpeta de la base de datos local: la carpeta de "
                        "documentos no permite escribir",
                        true},
        BrokenDocuments{"DocumentsIsAFile",
                        [](const QString& documents) {
                            // Creating Documents as an empty file means the program cannot make a
                            // folder with that name.
                            QFile f(documents);
                            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                        },
                        "FileSystemException: No se pudo crear la carpeta de documentos"},
        BrokenDocuments{"DatabaseIsAFolder",
                        [](const QString& documents) { QDir().mkpath(documents + "/Kovalta/kovalta.db"); },
                        "FileSystemException: No se pudo abrir la base de datos local"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
