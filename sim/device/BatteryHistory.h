#pragma once
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "BatteryStatus.h"

// A laptop's recorded battery charge, as UPower keeps it in
// /var/lib/upower/history-charge-ID.dat: one line per change,
//
//     1710230400<TAB>57.342<TAB>discharging
//
// the Unix time in whole seconds, the percentage with three decimals, and the
// state ("charging", "discharging", "fully-charged", "pending-charge",
// "pending-discharge", "empty", "unknown"). UPower writes the file whole, each
// line ending in a newline, and keeps a week of lines.
//
// Each time the daemon starts it appends a marker, "TIME<TAB>0.000<TAB>unknown",
// so that its own statistics do not join a charge from before it to one after
// it. UPower never records a charge while the state is unknown, and a replay
// needs a charge at every time, so here an "unknown" line carries no charge:
// the charge across it is interpolated between the lines around it, and its
// state holds until the next line.
class BatteryHistory {
public:
    // What is wrong with a file, naming it and, where a line is at fault, the
    // line: "history-charge-BAT0.dat:12: times go backwards (...)".
    struct Error : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    enum class State { charging, discharging, fullyCharged, pendingCharge, pendingDischarge, empty, unknown };

    struct Line {
        long long time = 0;  // Unix seconds
        double percent = 0;  // 0 to 100
        State state = State::unknown;
    };

    // The charge over a stretch of the recording in which it moves linearly and
    // the state holds: `percent` at the time asked for, changing by `slope`
    // percent a second until `end` (the next line's time; infinity after the last).
    struct Piece {
        double percent = 0;
        double slope = 0;
        double end = 0;
        State state = State::unknown;
    };

    // Larger files are refused before they are read: a week of a busy battery
    // is a few hundred KiB and some twenty thousand lines.
    static constexpr std::size_t maximumBytes = 2 * 1024 * 1024;
    static constexpr std::size_t maximumLines = 50000;

    // Reads a file; Error when it cannot be read, is not a regular file, is
    // larger than the limits (found without reading all of it) or holds a line
    // that is not a history line.
    static BatteryHistory read(const std::filesystem::path& file);
    // The same for text at hand; `name` stands for the file in error messages.
    static BatteryHistory parse(std::string_view text, const std::string& name);

    const std::string& name() const { return name_; }
    const std::vector<Line>& lines() const { return lines_; }
    long long firstTime() const { return lines_.front().time; }
    long long lastTime() const { return lines_.back().time; }

    // The recording at a Unix time: the charge interpolated between the lines
    // that carry one (before the first, the first's; after the last, the
    // last's), and the state of the last line at or before it (before the
    // first line, the first line's). Where several lines share a second, the
    // charge jumps there to the last of them.
    Piece pieceAt(double time) const;

    // UPower's word for a state, as the file holds it.
    static std::string_view stateName(State state);
    // The state as the kernel's power_supply class has a battery's status:
    // charging "Charging"; discharging and empty "Discharging" (the kernel has
    // no empty state: an empty battery still reports discharging); fully-charged
    // "Full"; pending-charge and pending-discharge "Not charging" (on mains
    // power, the charge holding); unknown "Unknown".
    static BatteryStatus powerSupplyStatus(State state);

private:
    struct ChargePoint {
        long long time;
        double percent;
    };

    BatteryHistory(std::string name, std::vector<Line> lines);

    std::string name_;
    std::vector<Line> lines_;           // at least one; times never go backwards
    std::vector<ChargePoint> charges_;  // the lines that carry a charge; at least one
};
