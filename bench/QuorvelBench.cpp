// What Quorvel costs its host, each measure beside the raw work it stands for,
// in one program and one run. scripts/bench.sh times the rows with Google
// Benchmark, pinned to one core; scripts/bench.sh --instructions runs the
// program under callgrind and counts the instructions of each row's operation
// (quorvel_bench --instructions FOLDER [ROW...], see Callgrind.h):
//
//   layout_pass             a status bar layout pass with the hook, against the
//                           same pass with the status bar's own layoutSubviews
//   layout_pass_keys_last   the same with the three layout keys last in a
//                           103-key settings file
//   draw_gradient, draw_static, draw_fallback, draw_worst
//                           drawRect: of a 390 x 2 pt bar at scale 3, against
//                           raw Cairo painting the same pixels (draw_worst: a
//                           charge whose static colour search finds nothing)
//   settings_load_xml, settings_load_binary
//                           loading the settings at start-up, against read()
//                           and a libplist parse of the same bytes
//   battery_sample          one battery sample, against reading the same
//                           attribute files directly
//   tweak_startup           the tweak library's dlopen into a host process, its
//                           initialisers included, against an empty library
//
// Rows that allocate report the heap allocations per operation of both sides.
//
// Each side is written once for both measures: it sets up, then hands its
// operation to a loop, a TimedLoop or a CountedLoop.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <plist/plist.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "BenchDevice.h"
#include "Callgrind.h"
#include "CountedLoop.h"
#include "QuorvelView.h"
#include "RowTable.h"
#include "SettingsSnapshot.h"
#include "StatusBarHook.h"
#include "TableReporter.h"
#include "TimedLoop.h"
#include "coregraphics/CGContext.h"
#include "foundation/NSRunLoop.h"
#include "substrate/substrate.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIStatusBar.h"

extern char** environ;

namespace {

BenchDevice* device = nullptr;

// The bar as the phone shows it: 390 x 2 points at scale 3.
constexpr CGFloat barWidth = 390, barHeight = 2, scale = 3;
constexpr CGFloat statusBarHeight = 20;

// Settings files. Colours differ per percentage, so nothing is shared by accident.
std::string percentageKeys() {
    std::string body;
    for (int percentage = 1; percentage <= 100; ++percentage) {
        char colour[16];
        std::snprintf(colour, sizeof colour, "ff%06x", (percentage * 0x020509) & 0xffffff);
        body += "<key>" + std::to_string(percentage) + "</key><string>" + colour + "</string>";
    }
    return body;
}
const std::string layoutKeys =
    "<key>enabled</key><true/><key>barHeight</key><real>3</real><key>vertPos</key><integer>2</integer>";
const std::string gradientSettings =
    "<key>enabled</key><true/><key>useGradient</key><true/>"
    "<key>fullColor</key><string>ff00ff00</string><key>emptyColor</key><string>ffff0000</string>";
const std::string staticSettings = "<key>enabled</key><true/><key>60</key><string>ff0000ff</string>";
const std::string noColourSettings = "<key>enabled</key><true/>";
// A file as the Settings app leaves it when a user has set every kind of key:
// the layout keys, the gradient and a few static colours.
std::string everyKindOfKey() {
    std::string body = layoutKeys + "<key>useGradient</key><true/>"
                                    "<key>fullColor</key><string>ff00ff00</string>"
                                    "<key>emptyColor</key><string>ffff0000</string>";
    for (int percentage : {20, 40, 60, 80, 100})
        body += "<key>" + std::to_string(percentage) + "</key><string>ff" + std::to_string(percentage * 1111) + "</string>";
    return body;
}

void loadSettings(const std::string& body) {
    device->writeSettings(body);
    loadSettingsSnapshot();
}

// ---- layout passes ----------------------------------------------------------

std::shared_ptr<UIStatusBar> makeStatusBar() {
    auto statusBar = UIStatusBar::alloc();
    statusBar->initWithFrame(CGRectMake(0, 0, barWidth, statusBarHeight));
    return statusBar;
}

void layoutPass(UIView& view) {
    view.setNeedsLayout();
    view.layoutIfNeeded();
}

template <class Loop>
void layoutPassQuorvel(Loop& loop, const std::string& settings) {
    loadSettings(settings);
    auto statusBar = makeStatusBar();
    layoutPass(*statusBar);  // makes the bar: what follows is the steady state
    if (!statusBar->viewWithTag(quorvelBarTag)) loop.fail("the hook made no bar");
    loop.run([&] { layoutPass(*statusBar); });
}

// The status bar's own layoutSubviews stands in the method table while the
// object lives, as in a process without Quorvel.
class Unhooked {
public:
    Unhooked() {
        MSHookMessageEx(UIStatusBar::classObject(), "layoutSubviews", reinterpret_cast<IMP>(savedLayoutSubviews),
                        &hook_);
    }
    ~Unhooked() {
        IMP original = nullptr;
        MSHookMessageEx(UIStatusBar::classObject(), "layoutSubviews", hook_, &original);
    }

private:
    IMP hook_ = nullptr;
};

template <class Loop>
void layoutPassRaw(Loop& loop) {
    Unhooked unhooked;
    auto statusBar = makeStatusBar();
    layoutPass(*statusBar);
    loop.run([&] { layoutPass(*statusBar); });
}

// ---- drawing ----------------------------------------------------------------

// An image of the bar's size at scale 3, set up as a view's backing store is:
// scaled to points and clipped to the bounds, with a drawing context over it.
class Canvas {
public:
    Canvas()
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(barWidth * scale),
                                              static_cast<int>(barHeight * scale))),
          cr_(cairo_create(surface_)) {
        cairo_scale(cr_, scale, scale);
        cairo_rectangle(cr_, 0, 0, barWidth, barHeight);
        cairo_clip(cr_);
        context_ = CGCairoContextCreate(cr_);
    }
    ~Canvas() {
        CGContextRelease(context_);
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cairo() const { return cr_; }
    CGContextRef context() const { return context_; }
    bool samePixels(const Canvas& other) const {
        cairo_surface_flush(surface_);
        cairo_surface_flush(other.surface_);
        const int bytes = cairo_image_surface_get_stride(surface_) * cairo_image_surface_get_height(surface_);
        return std::memcmp(cairo_image_surface_get_data(surface_), cairo_image_surface_get_data(other.surface_),
                           bytes) == 0;
    }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
    CGContextRef context_ = nullptr;
};

struct Rgba {
    double r, g, b, a;
};

// How the raw side paints: a two-stop gradient clipped to the level's part, or a
// solid rectangle.
struct RawPainting {
    bool gradient;
    Rgba first, second;  // the gradient's colours at the right and the left edge; a solid uses `first`
};

void paintRaw(cairo_t* cr, const RawPainting& painting, double level) {
    const double width = barWidth * level;
    if (!painting.gradient) {
        const Rgba& c = painting.first;
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        cairo_rectangle(cr, 0, 0, width, barHeight);
        cairo_fill(cr);
        return;
    }
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, barHeight);
    cairo_clip(cr);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(barWidth, barHeight * 0.5, 0, barHeight * 0.5);
    const Rgba& a = painting.first;
    const Rgba& b = painting.second;
    cairo_pattern_add_color_stop_rgba(pattern, 0, a.r, a.g, a.b, a.a);
    cairo_pattern_add_color_stop_rgba(pattern, 1, b.r, b.g, b.b, b.a);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
}

std::shared_ptr<QuorvelView> makeBar(double level) {
    auto bar = QuorvelView::alloc();
    bar->initWithFrame(CGRectMake(0, 0, barWidth, barHeight));
    bar->lastReading = level;
    return bar;
}

void drawBar(QuorvelView& bar, const Canvas& canvas) {
    UIGraphicsPushContext(canvas.context());
    objc_msgSend<void, CGRect>(&bar, "drawRect:", bar.bounds());
    UIGraphicsPopContext();
}

template <class Loop>
void drawQuorvel(Loop& loop, const std::string& settings, double level, const RawPainting& raw) {
    loadSettings(settings);
    auto bar = makeBar(level);
    {
        Canvas drawn, painted;
        drawBar(*bar, drawn);
        paintRaw(painted.cairo(), raw, level);
        if (!drawn.samePixels(painted)) loop.note("pixels differ from the raw painting");
    }
    Canvas canvas;
    UIGraphicsPushContext(canvas.context());
    const CGRect bounds = bar->bounds();
    loop.run([&] { objc_msgSend<void, CGRect>(bar.get(), "drawRect:", bounds); });
    UIGraphicsPopContext();
}

template <class Loop>
void drawRaw(Loop& loop, double level, const RawPainting& raw) {
    Canvas canvas;
    loop.run([&] { paintRaw(canvas.cairo(), raw, level); });
}

constexpr Rgba green{0, 1, 0, 1}, red{1, 0, 0, 1}, blue{0, 0, 1, 1}, orange{1, 0.5, 0, 1};
constexpr double level = 0.57;
// The lowest charge that paints: its search starts at "1" and tries every key.
constexpr double worstLevel = 0.01;

// ---- settings load ----------------------------------------------------------

template <class Loop>
void loadQuorvel(Loop& loop, bool binary) {
    const std::string body = everyKindOfKey();
    binary ? device->writeBinarySettings(body) : device->writeSettings(body);
    loop.run([] { loadSettingsSnapshot(); });
}

template <class Loop>
void loadRaw(Loop& loop, bool binary) {
    const std::string body = everyKindOfKey();
    binary ? device->writeBinarySettings(body) : device->writeSettings(body);
    const std::string file = device->settingsFile().string();
    loop.run([&] {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status;
        fstat(fd, &status);
        std::vector<char> bytes(static_cast<std::size_t>(status.st_size));
        const ssize_t length = read(fd, bytes.data(), bytes.size());
        close(fd);
        plist_t root = nullptr;
        plist_from_memory(bytes.data(), static_cast<uint32_t>(length), &root);
        benchmark::DoNotOptimize(root);
        plist_free(root);
    });
}

// ---- battery sample ---------------------------------------------------------

template <class Loop>
void batteryQuorvel(Loop& loop) {
    auto bar = makeBar(level);
    loop.run([&] { benchmark::DoNotOptimize(bar->batteryLevel()); });
}

// An attribute's first line; empty when the file cannot be read.
std::size_t readAttribute(const std::string& entry, const char* attribute, char (&text)[64]) {
    const std::string path = entry + attribute;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    const ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    std::size_t size = length > 0 ? static_cast<std::size_t>(length) : 0;
    while (size > 0 && (text[size - 1] == '\n' || text[size - 1] == ' ')) --size;
    text[size] = '\0';
    return size;
}

// The same attributes the sample reads, straight from the files: the folder's
// entries, then each battery's type, present, scope, charge_now, charge_full
// and status.
double rawBatteryLevel(const std::string& folder) {
    double level = -1;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return level;
    char text[64];
    while (dirent* item = readdir(dir)) {
        if (item->d_name[0] == '.') continue;
        const std::string entry = folder + item->d_name + "/";
        if (readAttribute(entry, "type", text) == 0 || std::strcmp(text, "Battery") != 0) continue;
        if (readAttribute(entry, "present", text) > 0 && std::strcmp(text, "0") == 0) continue;
        if (readAttribute(entry, "scope", text) > 0 && std::strcmp(text, "Device") == 0) continue;
        long long current = 0, maximum = 0;
        if (readAttribute(entry, "charge_now", text) > 0) current = std::strtoll(text, nullptr, 10);
        if (readAttribute(entry, "charge_full", text) > 0) maximum = std::strtoll(text, nullptr, 10);
        readAttribute(entry, "status", text);
        if (maximum != 0 && level < 0) level = static_cast<double>(current) / static_cast<double>(maximum);
    }
    closedir(dir);
    return level;
}

template <class Loop>
void batteryRaw(Loop& loop) {
    const std::string folder = device->path("/sys/class/power_supply").string() + "/";
    loop.run([&] { benchmark::DoNotOptimize(rawBatteryLevel(folder)); });
}

// ---- start-up ---------------------------------------------------------------

// A host process that opens `library` as the substrate loader does, on the
// bench device with the settings of a configured bar.
struct StartupRun {
    pid_t pid;
    double nanoseconds;  // the CPU time of the dlopen, as the host measured it
};

std::optional<StartupRun> runStartupHost(const char* library) {
    const std::string rootVariable = "DEVICE_ROOT=" + device->root().string();
    std::vector<char*> environment{const_cast<char*>(rootVariable.c_str()), nullptr};
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char* argv[] = {const_cast<char*>(QUORVEL_STARTUP_HOST), const_cast<char*>(library), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, QUORVEL_STARTUP_HOST, &actions, nullptr, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string output;
    char buffer[64];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    if (spawned == 0) waitpid(pid, &status, 0);
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.empty()) return std::nullopt;
    return StartupRun{pid, std::strtod(output.c_str(), nullptr)};
}

// Starts a fresh host process per iteration; only its dlopen of the library is timed.
void startupTimed(benchmark::State& state, const char* library) {
    loadSettings(layoutKeys + gradientSettings);
    for (auto _ : state) {
        const std::optional<StartupRun> run = runStartupHost(library);
        if (!run) {
            state.SkipWithError("the start-up host failed");
            break;
        }
        state.SetIterationTime(run->nanoseconds / 1e9);
    }
}

// A few host processes, each counting the instructions of its dlopen itself
// (callgrind follows it into the child): loading is the same work every time.
void startupCounted(CountedLoop& loop, const char* library) {
    constexpr int hosts = 3;
    loadSettings(layoutKeys + gradientSettings);
    for (int i = 0; i < hosts; ++i) {
        const std::optional<StartupRun> run = runStartupHost(library);
        if (!run) {
            loop.fail("the start-up host failed");
            return;
        }
        loop.addChildOperation(run->pid, "dlopen");
    }
}

// ---- the rows ---------------------------------------------------------------

const std::vector<std::string> rows = {"layout_pass",         "layout_pass_keys_last", "draw_gradient",
                                       "draw_static",         "draw_fallback",         "draw_worst",
                                       "settings_load_xml",   "settings_load_binary",  "battery_sample",
                                       "tweak_startup"};

// The sides as the instruction count runs them, in the table's order.
struct CountedSide {
    std::string name;  // "ROW/quorvel", "ROW/raw"
    std::function<void(CountedLoop&)> run;
};
std::vector<CountedSide> countedSides;

// A side, written once for both loops (a generic lambda), registered as a
// benchmark and as a counted side.
template <class Side>
void registerSide(const std::string& name, Side side) {
    benchmark::RegisterBenchmark(name.c_str(), [side](benchmark::State& state) {
        TimedLoop loop(state);
        side(loop);
    });
    countedSides.push_back({name, side});
}

template <class Quorvel, class Raw>
void registerRow(const std::string& row, Quorvel quorvel, Raw raw) {
    registerSide(row + "/quorvel", quorvel);
    registerSide(row + "/raw", raw);
}

void registerRows() {
    registerRow("layout_pass", [](auto& loop) { layoutPassQuorvel(loop, layoutKeys); },
                [](auto& loop) { layoutPassRaw(loop); });
    registerRow("layout_pass_keys_last", [](auto& loop) { layoutPassQuorvel(loop, percentageKeys() + layoutKeys); },
                [](auto& loop) { layoutPassRaw(loop); });

    const RawPainting gradient{true, green, red}, staticBlue{false, blue, blue}, fallbackOrange{false, orange, orange},
        fallbackRed{false, red, red};
    registerRow("draw_gradient", [=](auto& loop) { drawQuorvel(loop, gradientSettings, level, gradient); },
                [=](auto& loop) { drawRaw(loop, level, gradient); });
    registerRow("draw_static", [=](auto& loop) { drawQuorvel(loop, staticSettings, level, staticBlue); },
                [=](auto& loop) { drawRaw(loop, level, staticBlue); });
    registerRow("draw_fallback", [=](auto& loop) { drawQuorvel(loop, noColourSettings, level, fallbackOrange); },
                [=](auto& loop) { drawRaw(loop, level, fallbackOrange); });
    registerRow("draw_worst", [=](auto& loop) { drawQuorvel(loop, noColourSettings, worstLevel, fallbackRed); },
                [=](auto& loop) { drawRaw(loop, worstLevel, fallbackRed); });

    registerRow("settings_load_xml", [](auto& loop) { loadQuorvel(loop, false); },
                [](auto& loop) { loadRaw(loop, false); });
    registerRow("settings_load_binary", [](auto& loop) { loadQuorvel(loop, true); },
                [](auto& loop) { loadRaw(loop, true); });
    registerRow("battery_sample", [](auto& loop) { batteryQuorvel(loop); }, [](auto& loop) { batteryRaw(loop); });

    // A fixed number of host processes: each costs milliseconds of wall time
    // beyond the part that is timed.
    constexpr int startups = 60;
    benchmark::RegisterBenchmark("tweak_startup/quorvel",
                                 [](auto& state) { startupTimed(state, QUORVEL_TWEAK_LIBRARY); })
        ->UseManualTime()
        ->Iterations(startups)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("tweak_startup/raw", [](auto& state) { startupTimed(state, EMPTY_TWEAK_LIBRARY); })
        ->UseManualTime()
        ->Iterations(startups)
        ->Unit(benchmark::kMicrosecond);
    countedSides.push_back(
        {"tweak_startup/quorvel", [](CountedLoop& loop) { startupCounted(loop, QUORVEL_TWEAK_LIBRARY); }});
    countedSides.push_back({"tweak_startup/raw", [](CountedLoop& loop) { startupCounted(loop, EMPTY_TWEAK_LIBRARY); }});
}

// Counts the instructions of each side under callgrind, of the given rows only
// when rows are given, and prints the table in instructions per operation.
// Each side runs in a child process forked from this one, in the state this
// process is in here, which does not depend on the rows given: nothing is
// allocated for them, so the heap lies alike for every side of every run.
int countInstructions(const std::filesystem::path& folder, std::span<char* const> selected) {
    if (!Callgrind::running()) {
        std::cerr << "quorvel_bench: --instructions counts under callgrind: run scripts/bench.sh --instructions\n";
        return 2;
    }
    for (const char* row : selected)
        if (std::find(rows.begin(), rows.end(), row) == rows.end()) {
            std::cerr << "quorvel_bench: no row " << row << "\n";
            return 2;
        }
    auto isSelected = [selected](std::string_view row) {
        return selected.empty() ||
               std::any_of(selected.begin(), selected.end(), [row](const char* name) { return row == name; });
    };
    Callgrind callgrind(folder);
    RowTable table(rows, RowTable::Unit::instructions);
    std::vector<std::string> errors, notes;
    for (const CountedSide& side : countedSides) {
        if (!isSelected(std::string_view(side.name).substr(0, side.name.find('/')))) continue;
        const CountedLoop::Tally tally = CountedLoop::countInChild(side.name, callgrind, side.run);
        if (const auto measure = tally.measure()) table.set(side.name, *measure);
        if (tally.error) errors.push_back(side.name + ": " + *tally.error);
        if (tally.note) notes.push_back(side.name + ": " + *tally.note);
    }
    std::cout << "instructions per operation (" << CountedLoop::countedOperations
              << " operations after a warm-up; tweak_startup: one dlopen)\n";
    table.print(std::cout, isSelected);
    for (const std::string& line : notes) std::cout << line << "\n";
    for (const std::string& line : errors) std::cout << line << "\n";
    return errors.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool instructions = argc >= 2 && std::strcmp(argv[1], "--instructions") == 0;
    if (instructions && argc < 3) {
        std::cerr << "usage: quorvel_bench --instructions FOLDER [ROW...]\n";
        return 2;
    }
    if (!instructions) {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    }
    BenchDevice benchDevice;
    device = &benchDevice;
    // Bars schedule their sampling timers; a virtual clock never fires them.
    NSRunLoop::mainRunLoop().useVirtualClock();
    registerRows();
    if (instructions) {
        try {
            return countInstructions(argv[2], std::span<char* const>(argv + 3, argv + argc));
        } catch (const std::exception& error) {
            std::cerr << "quorvel_bench: " << error.what() << "\n";
            return 1;
        }
    }
    TableReporter reporter(rows, std::cout);
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
