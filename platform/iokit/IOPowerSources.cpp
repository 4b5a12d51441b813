#include "iokit/IOPowerSources.h"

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
    std::vector<CFStringRef> keys;
    std::vector<CFTypeRef> values;
    std::vector<CFTypeRef> made;  // released once the dictionary holds them
    auto add = [&](const char* key, CFTypeRef value, bool owned) {
        keys.push_back(CFSTR(key));
        values.push_back(value);
        if (owned) made.push_back(value);
    };
    auto number = [](long long value) { return CFNumberCreate(kCFNumberSInt64Type, &value); };

    add(kIOPSNameKey, CFStringCreateWithCString(battery.name.c_str()), true);
    add(kIOPSTypeKey, CFSTR(kIOPSInternalBatteryType), false);
    add(kIOPSTransportTypeKey, CFSTR(kIOPSInternalType), false);
    add(kIOPSIsPresentKey, kCFBooleanTrue, false);
    if (battery.current) add(kIOPSCurrentCapacityKey, number(*battery.current), true);
    if (battery.maximum) add(kIOPSMaxCapacityKey, number(*battery.maximum), true);
    if (battery.status) {
        bool charging = *battery.status == "Charging";
        bool onPower = charging || *battery.status == "Full" || *battery.status == "Not charging";
        add(kIOPSIsChargingKey, charging ? kCFBooleanTrue : kCFBooleanFalse, false);
        add(kIOPSPowerSourceStateKey, CFSTR(onPower ? kIOPSACPowerValue : kIOPSBatteryPowerValue), false);
    }
    CFDictionaryRef description = CFDictionaryCreate(keys.data(), values.data(), static_cast<CFIndex>(keys.size()));
    for (CFTypeRef value : made) CFRelease(value);
    return description;
}

}  // namespace

CFTypeRef IOPSCopyPowerSourcesInfo() {
    auto snapshot = new PowerSourcesSnapshot;
    for (const auto& battery : PowerSupplyClass::readBatteries(DeviceRoot::resolve("/sys/class/power_supply")))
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
