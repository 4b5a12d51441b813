// What the level bar costs on the hot paths: a status bar layout pass with the
// hook, one drawing pass of the bar, and reading the settings file at load.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "QuorvelView.h"
#include "SettingsSnapshot.h"
#include "foundation/DeviceRoot.h"
#include "foundation/NSRunLoop.h"
#include "uikit/UIRenderer.h"
#include "uikit/UIStatusBar.h"

namespace {

// A device with a battery and settings, made once for the whole run.
struct BenchDevice {
    BenchDevice() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-bench-XXXXXX").string();
        root = mkdtemp(pattern.data());
        DeviceRoot::set(root);
        write("sys/class/power_supply/BAT0/type", "Battery");
        write("sys/class/power_supply/BAT0/charge_now", "57");
        write("sys/class/power_supply/BAT0/charge_full", "100");
        std::string settings = "<plist version=\"1.0\"><dict><key>enabled</key><true/><key>vertPos</key><integer>2</integer>";
        for (int i = 1; i <= 100; i += 3) settings += "<key>" + std::to_string(i) + "</key><string>ff00ff00</string>";
        write("var/mobile/Library/Preferences/com.veskarin.quorvel.plist", settings + "</dict></plist>");
        NSRunLoop::mainRunLoop().useVirtualClock();
        loadSettingsSnapshot();
    }
    ~BenchDevice() { std::filesystem::remove_all(root); }
    void write(const std::string& path, const std::string& content) {
        std::filesystem::create_directories((root / path).parent_path());
        std::ofstream(root / path) << content << '\n';
    }
    std::filesystem::path root;
};

BenchDevice& device() {
    static BenchDevice instance;
    return instance;
}

void layoutPass(benchmark::State& state) {
    device();
    auto statusBar = UIStatusBar::alloc();
    statusBar->initWithFrame(CGRectMake(0, 0, 320, 20));
    for (auto _ : state) {
        statusBar->setNeedsLayout();
        statusBar->layoutIfNeeded();
    }
}
BENCHMARK(layoutPass);

void drawBar(benchmark::State& state) {
    device();
    auto bar = QuorvelView::alloc();
    bar->initWithFrame(CGRectMake(0, 0, 320, 2));
    bar->lastReading = state.range(0) / 100.0;
    for (auto _ : state) {
        bar->setNeedsDisplay();
        UIRenderer::display(*bar, 3.0);
    }
}
// The static colour search is longest for an empty battery and for a failed reading.
BENCHMARK(drawBar)->Arg(0)->Arg(57)->Arg(-100);

void loadSettings(benchmark::State& state) {
    device();
    for (auto _ : state) loadSettingsSnapshot();
}
BENCHMARK(loadSettings);

}  // namespace
