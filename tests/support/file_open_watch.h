#pragma once

#include <QString>

namespace kovalta::testing {

// Tells whether anything opened or read one file while it watched (inotify):
// the check that a path named by someone else's expense is never touched.
class FileOpenWatch {
public:
    // Watches an existing file (or FIFO); a failure to watch fails the running test.
    explicit FileOpenWatch(const QString& path);
    ~FileOpenWatch();
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;

    // Everything since the watch began, or since the last reset().
    bool opened();
    void reset();

private:
    void drain();
    int _fd = -1;
    bool _opened = false;
};

}  // namespace kovalta::testing
