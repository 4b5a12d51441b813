#pragma once
// The power-source interface: a snapshot of all power sources, the list of their
// handles, and each one's description. The device's batteries come from its
// sys/class/power_supply folder (see PowerSupplyClass).

#include "foundation/CoreFoundation.h"
#include "iokit/IOPSKeys.h"

// A snapshot of every power source, owned by the caller (CFRelease).
CFTypeRef IOPSCopyPowerSourcesInfo();
// The handles of the sources in a snapshot, in order, owned by the caller.
CFArrayRef IOPSCopyPowerSourcesList(CFTypeRef blob);
// The description of one source, owned by the snapshot; null when the handle
// names no source of it.
CFDictionaryRef IOPSGetPowerSourceDescription(CFTypeRef blob, CFTypeRef ps);
