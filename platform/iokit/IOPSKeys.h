/*
 * Plain string literals rather than CFString objects: IOPowerSources.cpp wraps each in CFSTR once
 * and uses the results in the descriptions it builds.
 */
#pragma once
// Keys and values of a power source's description dictionary.

#define kIOPSNameKey "Name"
#define kIOPSTypeKey "Type"
#define kIOPSInternalBatteryType "InternalBattery"
#define kIOPSTransportTypeKey "Transport Type"
#define kIOPSInternalType "Internal"
#define kIOPSIsPresentKey "Is Present"
#define kIOPSIsChargingKey "Is Charging"
#define kIOPSPowerSourceStateKey "Power Source State"
#define kIOPSACPowerValue "AC Power"
#define kIOPSBatteryPowerValue "Battery Power"
#define kIOPSCurrentCapacityKey "Current Capacity"
#define kIOPSMaxCapacityKey "Max Capacity"
