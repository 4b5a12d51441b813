#include "BatteryChange.h"

#include <filesystem>
#include <memory>

BatteryModel BatteryChange::startingAt(double time, const Device::Battery& battery) const {
    const bool simulated = battery.source == Device::Battery::Source::simulated;
    if (!simulated && model != BatteryModel::Kind::replay)
        throw DeviceError("the device has no simulated battery to run; set its charge first");
    BatteryModel::Start start{time, {battery.current, battery.maximum, battery.status}};
    if (!simulated) start.battery = {0, 100, BatteryStatus::unknown};
    switch (model) {
    case BatteryModel::Kind::hold: return BatteryModel::hold(start);
    case BatteryModel::Kind::discharge: return BatteryModel::discharge(start, rate);
    case BatteryModel::Kind::charge: return BatteryModel::charge(start, rate);
    case BatteryModel::Kind::replay: break;
    }
    auto history = std::make_shared<const BatteryHistory>(BatteryHistory::read(std::filesystem::absolute(recording)));
    const double first = double(history->firstTime());
    return BatteryModel::replay(start, std::move(history), from.value_or(first));
}
