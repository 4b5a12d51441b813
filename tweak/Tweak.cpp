// Start-up of the tweak library: when the library is loaded into a process, the
// status bar hook is installed first, then the settings snapshot is read.

#include "SettingsSnapshot.h"
#include "StatusBarHook.h"

[[gnu::constructor]] static void quorvelLoad() {
    installStatusBarHook();
    loadSettingsSnapshot();
}
