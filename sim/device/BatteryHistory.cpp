/*
 * Reads a recorded battery history, one tab-separated line each of time, percentage and state, and
 * answers what the battery did at a given time. parse() checks each line and throws an Error
 * naming the file and, for a bad line, its number. The constructor then keeps two lists: the lines
 * as they came, which give the state, and the charge points without the lines of unknown state,
 * which give the level. pieceAt() relies on what parse() ensured: times in order, and at least one
 * charge point.
 */
#include "BatteryHistory.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <utility>

#include "BoundedFile.h"

namespace fs = std::filesystem;

namespace {

using State = BatteryHistory::State;

// Read in both directions: parseState looks up the word, stateName the state.
constexpr std::array<std::pair<std::string_view, State>, 7> stateNames = {{
    {"charging", State::charging},
    {"discharging", State::discharging},
    {"fully-charged", State::fullyCharged},
    {"pending-charge", State::pendingCharge},
    {"pending-discharge", State::pendingDischarge},
    {"empty", State::empty},
    {"unknown", State::unknown},
}};

// UPower keeps times as unsigned 32-bit seconds.
constexpr long long latestTime = 4294967295LL;

[[noreturn]] void fail(const std::string& name, std::size_t line, const std::string& what) {
    throw BatteryHistory::Error(name + ":" + std::to_string(line) + ": " + what);
}

// A field as an error message quotes it: on one line, cut short, bytes that
// are not printable ASCII as \xNN.
std::string quoted(std::string_view text) {
    // Counts bytes of the input, not of the output, where an escaped byte takes four characters.
    constexpr std::size_t longest = 40;
    std::string shown = "\"";
    for (std::size_t i = 0; i < text.size() && i < longest; ++i) {
        // Without the cast a byte above 0x7f could be negative, and `c >> 4` would index before
        // the digits. The byte 0xe9 comes out as \xe9.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            static constexpr char digits[] = "0123456789abcdef";
            shown += "\\x";
            shown += digits[c >> 4];
            shown += digits[c & 0xf];
        }
    }
    if (text.size() > longest) shown += "...";
    return shown + "\"";
}

// False for an empty field, which is also how parsePercent refuses "5." and ".5".
bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

long long parseTime(std::string_view field, const std::string& name, std::size_t line) {
    // Ten digits hold every 32-bit time; more are out of range however they read.
    if (!allDigits(field)) fail(name, line, "time " + quoted(field) + " is not a whole number of seconds");
    // Starts out of range, so a field of more than ten digits, which isn't converted at all, fails
    // the check below. Ten digits fit a long long with room to spare.
    long long time = latestTime + 1;
    if (field.size() <= 10) std::from_chars(field.data(), field.data() + field.size(), time);
    if (time > latestTime)
        fail(name, line, "time " + quoted(field) + " is out of range (0 to " + std::to_string(latestTime) + ")");
    return time;
}

// "57.342" as UPower writes it with "%.3f"; any number of decimals, or none.
double parsePercent(std::string_view field, const std::string& name, std::size_t line) {
    // The sign is let through here so that "-5" is reported as out of range, not as something
    // other than a number.
    const bool negative = !field.empty() && field.front() == '-';
    const std::string_view digits = negative ? field.substr(1) : field;
    const auto point = digits.find('.');
    const bool number = point == std::string_view::npos
                            ? allDigits(digits)
                            : allDigits(digits.substr(0, point)) && allDigits(digits.substr(point + 1));
    // The shape is checked first because from_chars would stop quietly at the first odd character,
    // taking "57x" as 57, and would also accept "inf" or "5e1".
    if (!number) fail(name, line, "percentage " + quoted(field) + " is not a number like 57.342");
    double percent = 0;
    std::from_chars(field.data(), field.data() + field.size(), percent);
    if (!(percent >= 0 && percent <= 100))
        fail(name, line, "percentage " + quoted(field) + " is out of range (0 to 100)");
    return percent;
}

// Matches the whole word, case included; the message for an unknown one lists the words of the
// table.
State parseState(std::string_view field, const std::string& name, std::size_t line) {
    for (const auto& [word, state] : stateNames)
        if (field == word) return state;
    std::string known;
    for (const auto& [word, state] : stateNames) known += (known.empty() ? "" : ", ") + std::string(word);
    fail(name, line, "unknown state " + quoted(field) + " (one of " + known + ")");
}

std::string sizeText(std::size_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

}  // namespace

BatteryHistory::BatteryHistory(std::string name, std::vector<Line> lines)
    : name_(std::move(name)), lines_(std::move(lines)) {
    // Loops over lines_, since the parameter `lines` has been moved from. Leaving out the unknown
    // lines makes the level run straight from the known point before them to the one after.
    for (const Line& line : lines_)
        if (line.state != State::unknown) charges_.push_back({line.time, line.percent});
}

BatteryHistory BatteryHistory::parse(std::string_view text, const std::string& name) {
    if (text.size() > maximumBytes) throw Error(name + ": larger than " + sizeText(maximumBytes));
    std::vector<Line> lines;
    std::size_t number = 0;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        // Blank lines count too, which keeps the numbers in messages equal to those an editor
        // shows.
        if (++number > maximumLines) fail(name, number, "more than " + std::to_string(maximumLines) + " lines");
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a file saved with Windows line ends
        if (line.empty()) continue;

        std::array<std::string_view, 3> fields;
        std::size_t count = 0;
        std::string_view rest = line;
        while (true) {
            const auto tab = rest.find('\t');
            // Stores the first three fields but goes on counting, so the message can say how many
            // there were. A trailing tab adds an empty fourth field and the line is refused.
            if (count < fields.size()) fields[count] = rest.substr(0, tab);
            ++count;
            if (tab == std::string_view::npos) break;
            rest = rest.substr(tab + 1);
        }
        if (count != fields.size())
            fail(name, number,
                 "expected 3 fields separated by tabs (time, percentage, state), found " + std::to_string(count));

        Line parsed{parseTime(fields[0], name, number), parsePercent(fields[1], name, number),
                    parseState(fields[2], name, number)};
        // Equal times are allowed; at such a time pieceAt takes the last of those lines.
        if (!lines.empty() && parsed.time < lines.back().time)
            fail(name, number,
                 "times go backwards (" + std::to_string(parsed.time) + " after " + std::to_string(lines.back().time) +
                     ")");
        lines.push_back(parsed);
    }
    if (lines.empty()) throw Error(name + ": holds no lines");
    // pieceAt reads a charge point without checking that there is one, so a history without any
    // must not be built.
    if (std::all_of(lines.begin(), lines.end(), [](const Line& line) { return line.state == State::unknown; }))
        throw Error(name + ": holds no charge, only lines of unknown state");
    return BatteryHistory(name, std::move(lines));
}

BatteryHistory BatteryHistory::read(const fs::path& file) {
    const std::string name = file.string();
    try {
        return parse(BoundedFile::read(file, maximumBytes), name);
    } catch (const BoundedFile::Error& e) {
        // Turns each problem of reading into this class's own Error with the file's name, so
        // callers need to catch only one type for them.
        switch (e.problem) {
        case BoundedFile::Problem::cannotOpen: throw Error(name + ": cannot open: " + e.what());
        case BoundedFile::Problem::notRegularFile: throw Error(name + ": not a regular file");
        case BoundedFile::Problem::tooLarge: throw Error(name + ": larger than " + sizeText(maximumBytes));
        case BoundedFile::Problem::cannotRead: throw Error(name + ": cannot read: " + e.what());
        }
        throw;
    }
}

BatteryHistory::Piece BatteryHistory::pieceAt(double time) const {
    Piece piece;
    // Finds the first line strictly later than `time`, so a line's state holds from its own second
    // on. Before the first line, the first one's state is used.
    const auto next = std::upper_bound(lines_.begin(), lines_.end(), time,
                                       [](double t, const Line& line) { return t < static_cast<double>(line.time); });
    piece.state = next == lines_.begin() ? next->state : std::prev(next)->state;
    // The next line ends the piece even when its state is unknown, because the state may change
    // there though the slope goes on.
    piece.end = next == lines_.end() ? std::numeric_limits<double>::infinity() : static_cast<double>(next->time);

    const auto after = std::upper_bound(charges_.begin(), charges_.end(), time, [](double t, const ChargePoint& point) {
        return t < static_cast<double>(point.time);
    });
    // Outside the recorded charges the nearest point's level is held: the first one before them,
    // the last one after.
    if (after == charges_.begin()) {
        piece.percent = after->percent;
    } else if (after == charges_.end()) {
        piece.percent = charges_.back().percent;
    } else {
        const ChargePoint& before = *std::prev(after);
        // The divisor is above zero, as before.time <= time < after->time. From 60 % at 1000 to 50
        // % at 1100 the slope is -0.1 a second, which gives 57 % at 1030.
        piece.slope = (after->percent - before.percent) / static_cast<double>(after->time - before.time);
        piece.percent = before.percent + piece.slope * (time - static_cast<double>(before.time));
    }
    return piece;
}

std::string_view BatteryHistory::stateName(State state) {
    for (const auto& [word, known] : stateNames)
        if (known == state) return word;
    return "unknown";
}

// Folds seven states into five: an empty battery counts as discharging, and both pending states as
// not charging.
BatteryStatus BatteryHistory::powerSupplyStatus(State state) {
    switch (state) {
    case State::charging:
        return BatteryStatus::charging;
    case State::discharging:
    case State::empty:
        return BatteryStatus::discharging;
    case State::fullyCharged:
        return BatteryStatus::full;
    case State::pendingCharge:
    case State::pendingDischarge:
        return BatteryStatus::notCharging;
    case State::unknown:
        break;
    }
    return BatteryStatus::unknown;
}
