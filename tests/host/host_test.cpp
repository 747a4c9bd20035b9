#include "host_arguments.h"
#include "host_window.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kovalta::host;

TEST(HostArguments, SkipProgramNameKeepOrderAndBlankInvalidUtf8) {
    const char* argv[] = {"kovalta", "con espacios", "ñandú", "\xff\xfe", "", "último"};
    const QStringList args = collectArguments(6, argv);
    EXPECT_EQ(args, (QStringList{"con espacios", "ñandú", "", "", "último"}));
    EXPECT_TRUE(collectArguments(1, argv).isEmpty());
}

TEST(HostWindowGeometry, LogicalSizeOriginAndMinimum) {
    HostWindow window;
    EXPECT_EQ(window.windowTitle(), "kovalta");
    EXPECT_EQ(window.geometry(), QRect(10, 10, 1280, 720));
    EXPECT_EQ(window.minimumSize(), QSize(960, 640));
    window.resize(100, 100);
    EXPECT_EQ(window.size(), QSize(960, 640));
}

namespace {
struct HostRun {
    int exitCode;
    QString out, err;
};

HostRun runHost(const QString& program, const QStringList& args = {}) {
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KOVALTA_EXIT_AFTER_FIRST_FRAME", "1");
    QTemporaryDir home;
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
}  // namespace

TEST(HostProcess, ShowsFirstFrameAndExitsCleanly) {
    const HostRun run = runHost(QStringLiteral(KOVALTA_BIN_DIR "/kovalta"), {"con espacios", "\xc3\xb1"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("first-frame-ms")) << run.out.toStdString();
}

TEST(HostProcess, MissingLibraryExitsOneWithOneLineReason) {
    // A copy of the host in a folder without data/app.so.
    QTemporaryDir dir;
    const QString copy = dir.filePath("kovalta");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KOVALTA_BIN_DIR "/kovalta"), copy));
    const HostRun run = runHost(copy);
    EXPECT_EQ(run.exitCode, 1);
    QStringList reasons;
    for (const QString& line : run.err.split('\n', Qt::SkipEmptyParts))
        if (line.startsWith("kovalta:")) reasons << line;
    ASSERT_EQ(reasons.size(), 1) << run.err.toStdString();
    EXPECT_TRUE(reasons.first().contains("app.so"));
}
