// Power-supply folders of any make-up, read as the level bar reads them: each
// entry a folder, a link or something else, each attribute a text, raw bytes,
// a FIFO, a device, a folder or a link. The reading goes through
// IOPSCopyPowerSourcesInfo to batteryLevel, and the bar is drawn once. Nothing
// may crash or wait, the reading is a fraction or the failure value, and the
// bar paints nothing right of its level.

#include <cairo.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "support/TemporaryDevice.h"
#include "QuorvelView.h"
#include "foundation/NSRunLoop.h"
#include "uikit/UIRenderer.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* attributes[] = {"type",        "present",    "scope",       "status",  "charge_now",
                                      "charge_full", "energy_now", "energy_full", "capacity"};
constexpr const char* entryNames[] = {"BAT0", "BAT1", "CMB0", "AC", "hidpp_battery_0", "acme_ups"};
constexpr const char* texts[] = {"Battery\n", "Mains\n", "Device\n", "System\n", "0\n", "1\n", "Charging\n",
                                 "Full\n",    "\n",      "-1\n",     " 57 \n",   "100",  "Not charging\n"};
constexpr int barWidth = 64;
constexpr int barHeight = 2;

void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

std::string someText(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
        return input.PickValueInArray(texts);
    case 1:
        return std::to_string(input.ConsumeIntegral<int64_t>()) + "\n";
    default:
        return input.ConsumeRandomLengthString(100);
    }
}

// Without waiting: a FIFO in the way (no reader) is left as it is.
void writeFile(const fs::path& file, const std::string& content) {
    const int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
    if (out < 0) return;
    const ssize_t written = write(out, content.data(), content.size());
    (void)written;  // a short file is one more kind of attribute
    close(out);
}

// One attribute in one of the forms sysfs, a broken disk or a prankster gives it.
void makeAttribute(FuzzedDataProvider& input, const fs::path& file) {
    std::error_code error;
    switch (input.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return;  // missing
    case 1:
    case 2:
        writeFile(file, someText(input));
        return;
    case 3:
        mkfifo(file.c_str(), 0644);
        return;
    case 4:
        fs::create_symlink("/dev/zero", file, error);
        return;
    case 5:
        fs::create_directory(file, error);
        return;
    case 6:
        writeFile(file.string() + ".target", someText(input));
        fs::create_symlink(file.filename().string() + ".target", file, error);
        return;
    default:
        fs::create_symlink("missing", file, error);
        return;
    }
}

void makePowerSupply(FuzzedDataProvider& input, const fs::path& folder) {
    std::error_code error;
    fs::remove_all(folder, error);
    fs::remove_all(folder.parent_path() / "devices", error);
    fs::create_directories(folder, error);
    const int entries = input.ConsumeIntegralInRange(0, 3);
    std::set<std::string> made;
    for (int i = 0; i < entries; ++i) {
        const std::string name = input.ConsumeBool() ? std::string(input.PickValueInArray(entryNames))
                                                     : "x" + std::to_string(input.ConsumeIntegral<uint8_t>());
        // Each entry is made once, over nothing.
        if (!made.insert(name).second) continue;
        const fs::path entry = folder / name;
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:  // a link to a folder elsewhere, as the machine's own sysfs has it
            fs::create_directories(folder.parent_path() / "devices" / name, error);
            fs::create_directory_symlink(folder.parent_path() / "devices" / name, entry, error);
            break;
        case 1:
            writeFile(entry, someText(input));
            continue;
        default:
            fs::create_directory(entry, error);
            break;
        }
        for (const char* attribute : attributes) makeAttribute(input, entry / attribute);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TemporaryDevice device(TemporaryDevice::memoryBackedFolder());
    FuzzedDataProvider input(data, size);
    makePowerSupply(input, device.path("/sys/class/power_supply"));

    auto bar = QuorvelView::alloc();
    bar->initWithFrame(CGRectMake(0, 0, barWidth, barHeight));
    const double level = bar->lastReading;
    check(level == QuorvelView::failedReading || std::isfinite(level), "a reading is a fraction or the failure value");
    check(bar->batteryLevel() == level, "the same folder reads the same");

    cairo_surface_t* image = UIRenderer::createImage(*bar, 1.0);
    check(image != nullptr, "the bar can be drawn");
    cairo_surface_flush(image);
    const unsigned char* pixels = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const double painted = std::clamp(level, 0.0, 1.0) * barWidth;
    for (int y = 0; y < barHeight; ++y)
        for (int x = static_cast<int>(std::ceil(painted)); x < barWidth; ++x)
            check(reinterpret_cast<const uint32_t*>(pixels + y * stride)[x] == 0, "nothing right of the level");
    cairo_surface_destroy(image);

    // The sampling timer holds the bar; it goes with the run loop's timers.
    NSRunLoop::mainRunLoop().reset();
    return 0;
}
