/*
 * Watches one path with inotify to learn whether it was opened or read. Events are consumed
 * lazily, when opened() or reset() drains the non-blocking descriptor.
 */
#include "support/file_open_watch.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace kovalta::testing {

FileOpenWatch::FileOpenWatch(const QString& path) {
    // Non-blocking, so drain's read returns at once when no events remain instead of waiting.
    _fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (_fd < 0 || inotify_add_watch(_fd, path.toLocal8Bit().constData(), IN_OPEN | IN_ACCESS) < 0)
        ADD_FAILURE() << "cannot watch " << path.toStdString() << ": errno " << errno;
}

FileOpenWatch::~FileOpenWatch() {
    if (_fd >= 0) ::close(_fd);
}

void FileOpenWatch::drain() {
    if (_fd < 0) return;
    // Each event is a fixed header followed by len name bytes, so the loop steps by
    // sizeof(inotify_event) plus len.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(_fd, buffer, sizeof buffer);
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Once set, _opened stays true until reset().
            if (event->mask & (IN_OPEN | IN_ACCESS)) _opened = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

bool FileOpenWatch::opened() {
    drain();
    return _opened;
}

void FileOpenWatch::reset() {
    drain();
    _opened = false;
}

}  // namespace kovalta::testing
