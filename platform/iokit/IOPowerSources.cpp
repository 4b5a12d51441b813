#include "iokit/IOPowerSources.h"

#include <array>

#include "foundation/DeviceRoot.h"
#include "iokit/PowerSupplyClass.h"

namespace {

constexpr CFTypeID snapshotTypeID = 0x10505;

// The snapshot keeps each source's handle (its name) and description.
struct PowerSourcesSnapshot : CFObject {
    PowerSourcesSnapshot() : CFObject(snapshotTypeID) {}
    ~PowerSourcesSnapshot() override {
        for (auto [handle, description] : sources) {
            CFRelease(handle);
            CFRelease(description);
        }
    }
    std::vector<std::pair<CFStringRef, CFDictionaryRef>> sources;
};

const PowerSourcesSnapshot* asSnapshot(CFTypeRef blob) {
    return blob && blob->typeID == snapshotTypeID ? static_cast<const PowerSourcesSnapshot*>(blob) : nullptr;
}

CFDictionaryRef describe(const PowerSupplyBattery& battery) {
    // At most eight entries, two of them numbers and one a name made here.
    std::array<CFStringRef, 8> keys{};
    std::array<CFTypeRef, 8> values{};
    std::array<CFTypeRef, 3> made{};  // released once the dictionary holds them
    std::size_t count = 0, madeCount = 0;
    auto add = [&](const char* key, CFTypeRef value) {
        keys[count] = CFSTR(key);
        values[count++] = value;
    };
    auto addMade = [&](const char* key, CFTypeRef value) {
        add(key, value);
        made[madeCount++] = value;
    };
    auto number = [](long long value) { return CFNumberCreate(kCFNumberSInt64Type, &value); };

    addMade(kIOPSNameKey, CFStringCreateWithCString(battery.name.c_str()));
    add(kIOPSTypeKey, CFSTR(kIOPSInternalBatteryType));
    add(kIOPSTransportTypeKey, CFSTR(kIOPSInternalType));
    add(kIOPSIsPresentKey, kCFBooleanTrue);
    if (battery.current) addMade(kIOPSCurrentCapacityKey, number(*battery.current));
    if (battery.maximum) addMade(kIOPSMaxCapacityKey, number(*battery.maximum));
    if (battery.status) {
        bool charging = *battery.status == "Charging";
        bool onPower = charging || *battery.status == "Full" || *battery.status == "Not charging";
        add(kIOPSIsChargingKey, charging ? kCFBooleanTrue : kCFBooleanFalse);
        add(kIOPSPowerSourceStateKey, CFSTR(onPower ? kIOPSACPowerValue : kIOPSBatteryPowerValue));
    }
    CFDictionaryRef description = CFDictionaryCreate(keys.data(), values.data(), static_cast<CFIndex>(count));
    for (std::size_t i = 0; i < madeCount; ++i) CFRelease(made[i]);
    return description;
}

}  // namespace

CFTypeRef IOPSCopyPowerSourcesInfo() {
    auto snapshot = new PowerSourcesSnapshot;
    const auto batteries = PowerSupplyClass::readBatteries(DeviceRoot::resolve("/sys/class/power_supply"));
    snapshot->sources.reserve(batteries.size());
    for (const auto& battery : batteries)
        snapshot->sources.emplace_back(CFStringCreateWithCString(battery.name.c_str()), describe(battery));
    return snapshot;
}

CFArrayRef IOPSCopyPowerSourcesList(CFTypeRef blob) {
    std::vector<CFTypeRef> handles;
    if (auto snapshot = asSnapshot(blob))
        for (auto [handle, description] : snapshot->sources) handles.push_back(handle);
    return CFArrayCreate(handles.data(), static_cast<CFIndex>(handles.size()));
}

CFDictionaryRef IOPSGetPowerSourceDescription(CFTypeRef blob, CFTypeRef ps) {
    auto snapshot = asSnapshot(blob);
    if (!snapshot || !ps) return nullptr;
    for (auto [handle, description] : snapshot->sources)
        if (handle == ps) return description;
    return nullptr;
}
