/*
 * Tests the desktop host in three ways. It checks how argv becomes a list of arguments and how
 * placeWindow sizes and places the first window for a screen's available area and frame margins.
 * It checks that HostWindow applies that placement. It also runs the built kovalta binary as a
 * child process: each run uses the offscreen platform and a throwaway home, and is asked to exit
 * after its first frame. Further runs copy the binary into temporary folder layouts to check that
 * it finds app.so relative to itself and that it fails with exit code 1 when the library is
 * absent.
 */
#include "host_arguments.h"
#include "host_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kovalta::host;

// argv[0] is dropped and the rest keep their order, so six entries give five strings. The byte
// argument and the empty argument both come back as "". With argc 1 only the program name is
// present, so the list is empty.
TEST(HostArguments, SkipProgramNameKeepOrderAndBlankInvalidUtf8) {
    const char* argv[] = {"kovalta", "con espacios", "ñandú", "\xff\xfe", "", "último"};
    const QStringList args = collectArguments(6, argv);
    EXPECT_EQ(args, (QStringList{"con espacios", "ñandú", "", "", "último"}));
    EXPECT_TRUE(collectArguments(1, argv).isEmpty());
}

// One screen scenario: available is the usable area in logical pixels, frame is the window
// decoration, and geometry and minimum are the expected client rectangle and minimum size. name
// becomes the test's suffix.
struct PlacementCase {
    const char* name;
    QRect available;
    QMargins frame;
    QRect geometry;
    QSize minimum;
};

class HostWindowPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(HostWindowPlacement, OpensWhereItFitsTheAvailableArea) {
    const auto& p = GetParam();
    const WindowPlacement placement = placeWindow(p.available, p.frame);
    EXPECT_EQ(placement.geometry, p.geometry);
    EXPECT_EQ(placement.minimumSize, p.minimum);
    // The client rectangle grown by the frame must still fit. For full_hd_with_frame,
    // (18,41,1280,720) plus margins (8,31,8,8) gives (10,10,1296,759), which lies inside
    // 1920x1040.
    EXPECT_TRUE(p.available.contains(placement.geometry.marginsAdded(p.frame))) << "the frame stays on the screen";
}

// With room to spare, the client area is 1280x720 and its frame starts 10 px inside the area. When
// that does not fit, the outer frame fills the area instead. For example, 1280-16=1264 by
// 688-39=649 at (8,31), or 1093-16=1077 by 582-39=543, where the minimum height 640 drops to 543.
// With no frame on a 700x450 area, the window and its minimum both equal the area.
INSTANTIATE_TEST_SUITE_P(
    Screens, HostWindowPlacement,
    ::testing::Values(
        // Logical pixels: a 1920x1080 screen at 100 % with a 40-pixel taskbar.
        PlacementCase{"full_hd", QRect(0, 0, 1920, 1040), QMargins(), QRect(10, 10, 1280, 720), QSize(960, 640)},
        PlacementCase{"full_hd_with_frame", QRect(0, 0, 1920, 1040), QMargins(8, 31, 8, 8), QRect(18, 41, 1280, 720),
                      QSize(960, 640)},
        // 1920x1080 at 150 %: 1280x688 left over the taskbar.
        PlacementCase{"full_hd_150", QRect(0, 0, 1280, 688), QMargins(8, 31, 8, 8), QRect(8, 31, 1264, 649),
                      QSize(960, 640)},
        // 1366x768 at 125 %: shorter than the usual minimum, which gives way.
        PlacementCase{"laptop_125", QRect(0, 0, 1093, 582), QMargins(8, 31, 8, 8), QRect(8, 31, 1077, 543),
                      QSize(960, 543)},
        // 1400x900 at 200 %.
        PlacementCase{"small_200", QRect(0, 0, 700, 450), QMargins(), QRect(0, 0, 700, 450), QSize(700, 450)},
        // A second screen to the right, its taskbar on top.
        PlacementCase{"second_screen", QRect(1920, 40, 2560, 1400), QMargins(), QRect(1930, 50, 1280, 720),
                      QSize(960, 640)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostWindowGeometry, TitleAndAPlaceOnTheScreen) {
    HostWindow window;
    EXPECT_EQ(window.windowTitle(), "kovalta");
    const QRect available = window.screen()->availableGeometry();
    // The placement is computed with no frame margins, and the geometry compared is the client
    // area that placeWindow would choose for this window's screen.
    EXPECT_EQ(window.geometry(), placeWindow(available, QMargins()).geometry);
    EXPECT_TRUE(available.contains(window.geometry()));
    // A resize below the minimum is clamped, so asking for 100x100 leaves the window at exactly
    // its minimum size.
    window.resize(100, 100);
    EXPECT_EQ(window.size(), window.minimumSize());
}

namespace {
// Exit code plus the child's stdout and stderr decoded as UTF-8.
struct HostRun {
    int exitCode;
    QString out, err;
};

// The offscreen platform needs no display. KOVALTA_EXIT_AFTER_FIRST_FRAME makes the host stop on
// its own. HOME and XDG_DATA_HOME point into a temporary folder, so each run starts from an empty
// home and the folder is removed when this function returns. The wait is capped at 30 seconds.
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
    // Arguments with a space and with non-ASCII bytes are passed to check that they do not break
    // startup.
    const HostRun run = runHost(QStringLiteral(KOVALTA_BIN_DIR "/kovalta"), {"con espacios", "\xc3\xb1"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("first-frame-ms")) << run.out.toStdString();
}

// A copy of the host and a link to the built library, placed as a layout puts them.
struct LibraryLayoutCase {
    // Paths relative to a temporary root: where the host copy goes and where the link to the built
    // library goes.
    const char* name;
    const char* host;
    const char* library;
};

class HostLibraryLayout : public ::testing::TestWithParam<LibraryLayoutCase> {};

TEST_P(HostLibraryLayout, FindsTheLibraryAndShowsFirstFrame) {
    const auto& layout = GetParam();
    QTemporaryDir root;
    const QString host = root.filePath(layout.host);
    const QString library = root.filePath(layout.library);
    // Parent folders are created first, because QFile::copy and QFile::link do not create them.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(host).path()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(library).path()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KOVALTA_BIN_DIR "/kovalta"), host));
    // A link instead of a copy keeps the test pointing at the freshly built library. "beside" puts
    // it in data/ next to the host; "installed" puts it in usr/lib/kovalta/ with the host in
    // usr/bin/.
    ASSERT_TRUE(QFile::link(QStringLiteral(KOVALTA_BIN_DIR "/data/app.so"), library));
    const HostRun run = runHost(host);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("first-frame-ms")) << run.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Layouts, HostLibraryLayout,
                         ::testing::Values(LibraryLayoutCase{"beside", "kovalta", "data/app.so"},
                                           LibraryLayoutCase{"installed", "usr/bin/kovalta", "usr/lib/kovalta/app.so"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only stderr lines starting with "kovalta:" count as the host's reason, so other output on stderr
// does not break the one-line rule. That single line must name app.so.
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
