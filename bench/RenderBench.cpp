// What an incremental render of the Settings app's window costs beside a full
// render of the same window, at scale 2 (640 x 1136 pixels), in one program and
// one run (scripts/bench.sh runs it pinned to one core after quorvel_bench):
//
//   switch_toggle   Quorvel's page, its Enabled switch turned over, then the window rendered
//   wheel_drag      the colour page, its wheel's hue moved, then the window rendered
//   unchanged       Quorvel's page rendered again with nothing changed
//
// "incremental" repaints the kept picture where the window changed
// (UIIncrementalRenderer); "full" composites the whole window into a new image
// (UIRenderer::createImage), as a host did for every frame before.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "ColorPickerCell.h"
#include "SettingsWindow.h"
#include "TableReporter.h"
#include "foundation/NSRunLoop.h"
#include "support/TemporaryDevice.h"
#include "uikit/UIIncrementalRenderer.h"
#include "uikit/UIRenderer.h"
#include "uikit/UISwitch.h"
#include "uikit/UITouchDriver.h"

namespace {

constexpr CGFloat scale = 2;
constexpr const char* bundlePath = "/Library/PreferenceBundles/Quorvel.bundle";

// A device with the settings bundle's specifier lists and a battery at 57 %.
class RenderDevice : public TemporaryDevice {
public:
    RenderDevice() {
        for (const char* list : {"Quorvel.plist", "BarColorController.plist"}) {
            std::ifstream in(std::string(SETTINGS_RESOURCES) + "/" + list);
            write(std::string(bundlePath) + "/" + list, std::string(std::istreambuf_iterator<char>(in), {}));
        }
        addBattery("BAT0", 57, 100);
    }
};

SettingsWindow* firstPage = nullptr;
SettingsWindow* colourPage = nullptr;

UISwitch* enabledSwitch() { return static_cast<UISwitch*>(firstPage->cell("enabled")->control()); }

ColorWheelView* colourWheel() {
    return static_cast<ColorPickerCell*>(colourPage->cell("colorPicker"))->colorPicker();
}

void toggle() { enabledSwitch()->setOn(!enabledSwitch()->isOn()); }

void turnWheel() {
    ColorWheelView* wheel = colourWheel();
    wheel->setHue(wheel->hue() + 0.01, 0.8);
}

void renderIncrementally(benchmark::State& state, SettingsWindow& window, void (*change)()) {
    UIIncrementalRenderer renderer;
    renderer.render(*window.window, scale);
    for (auto _ : state) {
        if (change) change();
        benchmark::DoNotOptimize(renderer.render(*window.window, scale));
    }
}

void renderFully(benchmark::State& state, SettingsWindow& window, void (*change)()) {
    cairo_surface_destroy(UIRenderer::createImage(*window.window, scale));
    for (auto _ : state) {
        if (change) change();
        cairo_surface_t* image = UIRenderer::createImage(*window.window, scale);
        benchmark::DoNotOptimize(image);
        cairo_surface_destroy(image);
    }
}

const std::vector<std::string> rows = {"switch_toggle", "wheel_drag", "unchanged"};

void registerRow(const std::string& row, SettingsWindow*& window, void (*change)()) {
    benchmark::RegisterBenchmark((row + "/incremental").c_str(),
                                 [&window, change](auto& state) { renderIncrementally(state, *window, change); });
    benchmark::RegisterBenchmark((row + "/full").c_str(),
                                 [&window, change](auto& state) { renderFully(state, *window, change); });
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RenderDevice device;
    NSRunLoop::mainRunLoop().useVirtualClock();
    SettingsWindow first("QuorvelListController", bundlePath), colours("QuorvelListController", bundlePath);
    firstPage = &first;
    colourPage = &colours;
    UITouchDriver::tap(*colours.window, SettingsWindow::middleOf(colours.cell("colors")));

    registerRow("switch_toggle", firstPage, toggle);
    registerRow("wheel_drag", colourPage, turnWheel);
    registerRow("unchanged", firstPage, nullptr);
    TableReporter reporter(rows, std::cout, "incremental", "full");
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
