/*
 * Formats each message once, then hands the same text to the system log, standard error and the
 * innermost capture.
 */
#include "foundation/NSLog.h"

#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

NSLogCapture* activeCapture = nullptr;

}  // namespace

// Captures form a stack through previous_, so they must be destroyed in reverse order of creation.
NSLogCapture::NSLogCapture() : previous_(activeCapture) { activeCapture = this; }

NSLogCapture::~NSLogCapture() { activeCapture = previous_; }

void NSLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char buffer[1024];
    // Text beyond 1023 bytes is cut off.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);

    syslog(LOG_NOTICE, "%s", buffer);
    std::fprintf(stderr, "%s[%d] %s\n", program_invocation_short_name, static_cast<int>(getpid()), buffer);
    if (activeCapture) activeCapture->lines_.emplace_back(buffer);
}
