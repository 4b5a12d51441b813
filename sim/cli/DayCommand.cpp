/*
 * Plays a recorded battery history on a throwaway device and turns what the bars did into one
 * chart file. run() checks the output name, sets up the battery, the settings and the battery
 * model in a temporary folder, and only then starts the live device on it. It steps the manual
 * clock to the day's end, takes the record, stops the live device and draws. The folder is
 * declared before the device and the live device, so it is destroyed after them, also when
 * something throws.
 */
#include "DayCommand.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <thread>

#include "BatteryChange.h"
#include "BatteryModelFile.h"
#include "CommandFailure.h"
#include "DayChart.h"
#include "InstallLayout.h"
#include "LiveDevice.h"
#include "OptionChecks.h"
#include "QuorvelBar.h"
#include "QuorvelSettingsFile.h"

namespace fs = std::filesystem;

namespace {

constexpr long long batteryUnits = 1000;

// A folder of its own under the temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    // mkdtemp replaces the six X's in place, so it needs a writable string, and path_ takes the
    // pattern only after the call.
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "quorvel-day-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw CommandFailure(CommandFailure::refused, "cannot make a temporary folder");
        path_ = pattern;
    }
    // The error_code form keeps a file that cannot be removed from throwing out of the destructor.
    ~TemporaryFolder() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The first view of that class in a view tree, depth first; null when there is none.
const nlohmann::json* findView(const nlohmann::json& tree, const std::string& className) {
    // value() throws on JSON that is no object, and the const operator[] below needs its key to
    // exist, hence both tests. The result points into the tree and lasts no longer than it.
    if (!tree.is_object()) return nullptr;
    if (tree.value("class", "") == className) return &tree;
    if (!tree.contains("subviews")) return nullptr;
    for (const auto& child : tree["subviews"])
        if (const auto* found = findView(child, className)) return found;
    return nullptr;
}

}  // namespace

DayCommand::DayCommand(CLI::App& app)
    : Command(app, "day", "replay a recorded day on a device of its own and draw what the bar did, as SVG or PNG") {
    command_->add_option("--replay", replay_, "a UPower history file (history-charge-*.dat)")->required();
    command_->add_option("--from", from_, "the Unix time in the recording the day starts at")
        ->check(OptionChecks::numberWithin(0, 1e12));
    command_->add_option("--hours", hours_, "how long the day lasts; to the recording's end by default")
        ->check(OptionChecks::numberWithin(0.1, 24 * 7));
    command_->add_option("--out", file_, "the chart to write: .svg or .png")->required();
}

void DayCommand::run(std::ostream& out, std::ostream&) {
    // Tested before the device is made, so a wrong name costs no replay. The match is exact:
    // day.SVG is refused.
    const std::string extension = fs::path(file_).extension().string();
    if (extension != ".svg" && extension != ".png")
        throw CommandFailure(CommandFailure::usage, "--out: the chart is written as .svg or .png");

    TemporaryFolder folder;
    Device device = Device::initialize(folder.path() / "device");
    // The model starts from the device's battery, so one is set first; its charge of 0 lasts until
    // the model's first reading replaces it below.
    device.setBattery(0, batteryUnits);
    // relative_path() drops a leading slash; with one, operator/ would discard the device's root
    // and name a file of the machine itself.
    std::ofstream(device.root() / fs::path(QuorvelSettingsFile::path).relative_path())
        << "<plist version=\"1.0\"><dict><key>enabled</key><true/></dict></plist>\n";
    const BatteryChange change{
        .kind = BatteryChange::Kind::model, .model = BatteryModel::Kind::replay, .recording = replay_, .from = from_};
    const BatteryModel model = change.startingAt(0, device.battery());
    const BatteryModel::Reading first = model.at(0);
    device.updateBattery(first.current, first.maximum, first.status);
    BatteryModelFile::write(device, model);

    const double recorded = double(model.recording()->lastTime()) - model.from();
    // Seconds since the day's start, not a Unix time: 1.5 hours give 5400.
    const double end = hours_ ? *hours_ * 3600 : recorded;

    LiveDevice live(device.root(), *DeviceModel::named("small"), DeviceClock::manualRate, InstallLayout::helperFolder());
    live.open(Device::settingsApp);
    live.home();
    // The hosts draw as they start; wait for their first pictures.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // One deadline serves all the hosts together. When it passes, the day goes on without the
    // missing pictures.
    for (const char* process : Device::hostPrograms)
        while (!findView(live.views(process), "QuorvelView") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The clock moves one of the bar's sampling intervals at a time, as far as the hosts follow.
    const double step = QuorvelBar::samplingInterval;
    // With a step of 60 and an end of 150, the loop advances to 60 and 120, and the line after it
    // adds the remaining 30.
    for (double time = step; time <= end; time += step) live.advanceClock(step);
    if (const double rest = end - live.clock(); rest > 0) live.advanceClock(rest);
    // The live device's own record of the day, as the page draws it.
    DayRecord record = live.day(end);
    live.stop();
    // The recordings' times of day are read in UTC.
    record.clock = {model.from(), 0};

    const DayChart chart = DayChart::of(record);
    if (extension == ".svg") {
        // A stream that failed to open stays failed, so the one test after writing covers that
        // case too.
        std::ofstream svg(file_);
        svg << chart.svg();
        if (!svg) throw CommandFailure(CommandFailure::refused, "cannot write " + file_);
    } else if (!chart.writePng(file_, 2)) {
        throw CommandFailure(CommandFailure::refused, "cannot write " + file_);
    }
    std::size_t repaints = 0;
    for (const auto& bar : record.bars) repaints += bar.repaints.size();
    out << "wrote " << file_ << ": " << end / 3600 << " hours of " << model.recording()->name() << ", " << repaints
        << " repaints\n";
}
