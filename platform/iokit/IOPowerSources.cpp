/*
 * Takes a snapshot of the batteries listed under /sys/class/power_supply and answers queries from
 * it. A caller first copies the snapshot, then lists its handles, then asks for the description of
 * one handle, passing the same snapshot each time. The batteries are read only when the snapshot
 * is made, so later queries on it agree with each other.
 */
#include "iokit/IOPowerSources.h"

#include <array>

#include "foundation/DeviceRoot.h"
#include "iokit/PowerSupplyClass.h"

namespace {

constexpr CFTypeID snapshotTypeID = 0x10505;

// The snapshot keeps each source's handle (its name) and description.
struct PowerSourcesSnapshot : CFObject {
    PowerSourcesSnapshot() : CFObject(snapshotTypeID) {}
    // The snapshot owns one reference to each handle and each description, so both live exactly as
    // long as it does unless someone else retains them.
    ~PowerSourcesSnapshot() override {
        for (auto [handle, description] : sources) {
            CFRelease(handle);
            CFRelease(description);
        }
    }
    std::vector<std::pair<CFStringRef, CFDictionaryRef>> sources;
};

// The static_cast checks nothing itself, so the type ID is compared first. A null blob or another
// kind of object gives null.
const PowerSourcesSnapshot* asSnapshot(CFTypeRef blob) {
    return blob && blob->typeID == snapshotTypeID ? static_cast<const PowerSourcesSnapshot*>(blob) : nullptr;
}

// The keys and the fixed values of a description, made once: every sample
// describes every battery.
struct DescriptionStrings {
    CFStringRef name = CFSTR(kIOPSNameKey);
    CFStringRef type = CFSTR(kIOPSTypeKey);
    CFStringRef internalBattery = CFSTR(kIOPSInternalBatteryType);
    CFStringRef transportType = CFSTR(kIOPSTransportTypeKey);
    CFStringRef internal = CFSTR(kIOPSInternalType);
    CFStringRef isPresent = CFSTR(kIOPSIsPresentKey);
    CFStringRef currentCapacity = CFSTR(kIOPSCurrentCapacityKey);
    CFStringRef maxCapacity = CFSTR(kIOPSMaxCapacityKey);
    CFStringRef isCharging = CFSTR(kIOPSIsChargingKey);
    CFStringRef powerSourceState = CFSTR(kIOPSPowerSourceStateKey);
    CFStringRef acPower = CFSTR(kIOPSACPowerValue);
    CFStringRef batteryPower = CFSTR(kIOPSBatteryPowerValue);
};

// Builds the dictionary for one battery. Four entries are always present; each capacity adds one
// and a status adds two, which makes the eight the arrays have room for. Since add() checks no
// bounds, another key needs larger arrays.
CFDictionaryRef describe(const PowerSupplyBattery& battery) {
    static const DescriptionStrings strings;
    // At most eight entries, two of them numbers and one a name made here.
    std::array<CFStringRef, 8> keys{};
    std::array<CFTypeRef, 8> values{};
    std::array<CFTypeRef, 3> made{};  // released once the dictionary holds them
    std::size_t count = 0, madeCount = 0;
    auto add = [&](CFStringRef key, CFTypeRef value) {
        keys[count] = key;
        values[count++] = value;
    };
    // For values created here, whose reference must be given up at the end. Shared strings and the
    // boolean constants go through add() instead, as this function holds no reference of its own
    // to them.
    auto addMade = [&](CFStringRef key, CFTypeRef value) {
        add(key, value);
        made[madeCount++] = value;
    };
    auto number = [](long long value) { return CFNumberCreate(kCFNumberSInt64Type, &value); };

    addMade(strings.name, CFStringCreateWithCString(battery.name.c_str()));
    add(strings.type, strings.internalBattery);
    add(strings.transportType, strings.internal);
    add(strings.isPresent, kCFBooleanTrue);
    // A reading the battery lacks leaves its key out, so a reader can tell unknown from zero.
    if (battery.current) addMade(strings.currentCapacity, number(*battery.current));
    if (battery.maximum) addMade(strings.maxCapacity, number(*battery.maximum));
    if (battery.status) {
        bool charging = *battery.status == "Charging";
        // "Full" gives not charging on AC power, while "Discharging", like any text not named
        // here, gives not charging on battery power.
        bool onPower = charging || *battery.status == "Full" || *battery.status == "Not charging";
        add(strings.isCharging, charging ? kCFBooleanTrue : kCFBooleanFalse);
        add(strings.powerSourceState, onPower ? strings.acPower : strings.batteryPower);
    }
    CFDictionaryRef description = CFDictionaryCreate(keys.data(), values.data(), static_cast<CFIndex>(count));
    for (std::size_t i = 0; i < madeCount; ++i) CFRelease(made[i]);
    return description;
}

}  // namespace

// With no batteries the result is an empty snapshot, not null. The caller owns it and releases it.
CFTypeRef IOPSCopyPowerSourcesInfo() {
    auto snapshot = new PowerSourcesSnapshot;
    const auto batteries = PowerSupplyClass::readBatteries(DeviceRoot::resolveToText("/sys/class/power_supply"));
    snapshot->sources.reserve(batteries.size());
    for (const auto& battery : batteries)
        snapshot->sources.emplace_back(CFStringCreateWithCString(battery.name.c_str()), describe(battery));
    return snapshot;
}

CFArrayRef IOPSCopyPowerSourcesList(CFTypeRef blob) {
    std::vector<CFTypeRef> handles;
    // The list holds the snapshot's own handle objects, because the description lookup compares
    // pointers. A blob that is no snapshot gives an empty array.
    if (auto snapshot = asSnapshot(blob))
        for (auto [handle, description] : snapshot->sources) handles.push_back(handle);
    return CFArrayCreate(handles.data(), static_cast<CFIndex>(handles.size()));
}

// The description is borrowed from the snapshot, so a caller that needs it after releasing the
// snapshot must retain it. Handles match by identity, not by their characters; one that is not in
// this snapshot gives null.
CFDictionaryRef IOPSGetPowerSourceDescription(CFTypeRef blob, CFTypeRef ps) {
    auto snapshot = asSnapshot(blob);
    if (!snapshot || !ps) return nullptr;
    for (auto [handle, description] : snapshot->sources)
        if (handle == ps) return description;
    return nullptr;
}
