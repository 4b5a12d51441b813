// A host process for measuring a tweak library's start-up: it has the platform
// libraries loaded, as the home screen has, then opens the library as the
// substrate loader does (its load-time initialisers run inside dlopen) and
// prints the CPU time that took, in nanoseconds: mapping, relocation and the
// initialisers, page faults included, but not the time spent waiting for the
// core on a busy machine. Under callgrind (scripts/bench.sh --instructions,
// which follows the bench into this process) it also counts the instructions
// of the dlopen alone, in a dump named "dlopen".
//
//   quorvel_startup_host LIBRARY      (the device folder in $DEVICE_ROOT)

#include <dlfcn.h>
#include <time.h>
#include <valgrind/callgrind.h>

#include <cstdio>

#include "foundation/DeviceRoot.h"
#include "iokit/IOPowerSources.h"
#include "substrate/substrate.h"
#include "uikit/UIStatusBar.h"

namespace {

long long nanoseconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvel_startup_host LIBRARY\n");
        return 2;
    }
    // Use each platform library, so none is left for the measured dlopen to load.
    if (!UIStatusBar::classObject() || DeviceRoot::get().empty()) return 1;
    [[maybe_unused]] auto hook = &MSHookMessageEx;
    [[maybe_unused]] auto powerSources = &IOPSCopyPowerSourcesInfo;

    const long long start = nanoseconds();
    CALLGRIND_TOGGLE_COLLECT;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
    CALLGRIND_TOGGLE_COLLECT;
    const long long elapsed = nanoseconds() - start;
    CALLGRIND_DUMP_STATS_AT("dlopen");
    if (!library) {
        std::fprintf(stderr, "quorvel_startup_host: %s\n", dlerror());
        return 1;
    }
    std::printf("%lld\n", elapsed);
    return 0;
}
