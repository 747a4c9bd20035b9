#pragma once

#include <QtGlobal>

#include <cstdlib>
#include <ctime>

namespace kovalta::platform {

// Called first thing by the programs (before any thread starts). Without TZ,
// glibc checks /etc/localtime again on every local-time conversion (a stat()
// per date read); naming the file once keeps the system zone but reads it only
// at start-up, so a change of the system's zone is seen on the next start.
// Header-only: the host calls it before it loads the application library.
inline void pinLocalTimeZone() {
#if defined(__GLIBC__)
    if (qEnvironmentVariableIsEmpty("TZ")) {
        ::setenv("TZ", ":/etc/localtime", 1);
        ::tzset();
    }
#endif
}

}  // namespace kovalta::platform
