/*
 * Turns the YAML text of a flow into a Flow: its name, device setup and typed steps, each with the
 * place it came from. FlowFile::read loads a path and FlowFile::parse takes text at hand; both
 * give it to one Reader, whose flow method walks the root and sends each step through step to
 * command. The steps runFlow and repeat lead back into flow and steps, so nested flows share the
 * Reader's node count, its chain of open files and its cache of finished ones. A node that does
 * not fit ends the reading with a FlowFile::Error at its file, line and column.
 */
#include "FlowFile.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "BoundedFile.h"
#include "DeviceClock.h"
#include "DeviceModel.h"
#include "FlowDevice.h"
#include "LiveDevice.h"
#include "QuorvelSettingsFile.h"

namespace fs = std::filesystem;

namespace {

using namespace FlowCommands;

// The text of a flow file, or an error at the place that named it.
std::string readText(const fs::path& file, const FlowPlace& from) {
    try {
        // The limit goes into the read itself, so an oversized file is refused here, before the
        // YAML parser sees its text.
        return BoundedFile::read(file, FlowFile::largestFile);
    } catch (const BoundedFile::Error& e) {
        switch (e.problem) {
        case BoundedFile::Problem::cannotOpen:
            throw FlowFile::Error(from, "cannot open " + file.string() + ": " + e.what());
        case BoundedFile::Problem::notRegularFile: throw FlowFile::Error(from, file.string() + " is not a regular file");
        case BoundedFile::Problem::tooLarge:
            throw FlowFile::Error(from, file.string() + " is larger than " +
                                            std::to_string(FlowFile::largestFile / 1024) + " KiB; a flow file is a few KiB");
        case BoundedFile::Problem::cannotRead:
            throw FlowFile::Error(from, "cannot read " + file.string() + ": " + e.what());
        }
        // Reached only for a problem that no case above names: the error goes on as it came,
        // without a place in a flow.
        throw;
    }
}

// A node's text as an error quotes it: on one line, cut short.
std::string inQuotes(const std::string& text) {
    // Counted in bytes of the text, without the quotes and the dots: a text of 50 bytes is shown
    // as its first 40 and "...", one of exactly 40 is shown whole.
    constexpr std::size_t longest = 40;
    std::string shown;
    // Line breaks and tabs become one space each, so a block scalar quoted in an error leaves the
    // message on a single line.
    for (char c : text.substr(0, longest)) shown += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    return "\"" + shown + (text.size() > longest ? "...\"" : "\"");
}

// Where the stream's second document starts; nothing for a stream of one.
// Counted through the parser's events rather than with YAML::LoadAll, which
// in yaml-cpp 0.7 never ends on some broken streams (",A: " yields empty
// documents for ever): an empty document ends the count, as later versions do.
std::optional<YAML::Mark> secondDocument(std::string_view source) {
    class Counter : public YAML::EventHandler {
    public:
        YAML::Mark start;
        // True until the document shows a root node that is not null. OnDocumentStart sets it
        // again, so the value read after HandleNextDocument belongs to the document just parsed.
        bool empty = true;
        // How many sequences and mappings are open; 0 means that the next node is the document's
        // root.
        int depth = 0;

        void OnDocumentStart(const YAML::Mark& mark) override {
            start = mark;
            empty = true;
            depth = 0;
        }
        void OnDocumentEnd() override {}
        // A null root leaves the document empty, so a stream that ends in a bare "---" still
        // counts as one document.
        void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
        void OnAlias(const YAML::Mark&, YAML::anchor_t) override { root(); }
        void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override { root(); }
        void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
            // Called before depth grows, so that a list at the top is seen at depth 0 and counts
            // as content even when it has no items. The same order holds for mappings.
            root();
            ++depth;
        }
        void OnSequenceEnd() override { --depth; }
        void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
            root();
            ++depth;
        }
        void OnMapEnd() override { --depth; }

    private:
        void root() {
            // Nodes further down change nothing: their root was noted already when it was opened.
            if (depth == 0) empty = false;
        }
    };
    std::istringstream stream{std::string(source)};
    YAML::Parser parser(stream);
    Counter counter;
    // HandleNextDocument is false at the end of the stream. For "a: 1", "---", "b: 2" the first
    // pass makes documents 1 and the second makes it 2, which returns the mark of the second
    // document. A syntax error leaves as YAML::ParserException, which the caller turns into an
    // error with a place.
    for (int documents = 0; parser.HandleNextDocument(counter) && !counter.empty;)
        if (++documents == 2) return counter.start;
    return std::nullopt;
}

// A plain scalar as YAML's core schema types it: null, true and false,
// whole numbers, reals; anything else, and every quoted scalar, is text.
nlohmann::json plainValue(const std::string& text, bool quoted) {
    // Quoting is the way to keep text that looks like something else: "12" in quotes stays text, a
    // bare 12 becomes a number.
    if (quoted) return text;
    if (text.empty() || text == "~" || text == "null") return nullptr;
    if (text == "true") return true;
    if (text == "false") return false;
    long long whole = 0;
    // from_chars also succeeds on a mere prefix, so the end must be checked too: "1.5" stops after
    // the 1 and falls through to the real, "00ff0000" stops at the f and ends up as text. A whole
    // number too large for long long falls through as well and is read as a real.
    if (auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
        error == std::errc() && end == text.data() + text.size())
        return whole;
    double real = 0;
    // from_chars accepts "inf" and "nan"; the finite check leaves those as text, since JSON has no
    // number for them.
    if (auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), real);
        error == std::errc() && end == text.data() + text.size() && std::isfinite(real))
        return real;
    return text;
}

// A setting's value of the type the settings file keeps its key as: a
// switch's true or false, the height's real, the position's whole number, a
// colour's text however it is written (ff00ff00, 00ff0000, 12345678). Other
// keys take the plain reading. Empty when the value does not fit its key.
std::optional<nlohmann::json> settingValue(const std::string& key, const std::string& text, bool quoted) {
    namespace file = QuorvelSettingsFile;
    // The checks below look at the plain reading, so a quoted number or switch does not fit:
    // barHeight's key takes 20 but not "20" in quotes.
    const nlohmann::json plain = plainValue(text, quoted);
    if (key == file::enabled.name || key == file::useGradient.name) {
        if (!plain.is_boolean()) return std::nullopt;
        return plain;
    }
    if (key == file::barHeight.name) {
        if (!plain.is_number()) return std::nullopt;
        // A whole number is widened here, so 20 is kept as the real 20.0 and the value's type does
        // not depend on how the flow wrote it.
        return plain.get<double>();
    }
    if (key == file::vertPos.name) {
        // A real is refused even when it has no fraction: 3 fits, 3.0 does not.
        if (!plain.is_number_integer()) return std::nullopt;
        return plain;
    }
    // The text is returned rather than the plain reading, which would turn 12345678 into a number
    // and drop the leading zeros of 00123456.
    if (key == file::fullColor.name || key == file::emptyColor.name || file::percentageOfKey(key)) return text;
    return plain;
}

// Names the type for the error after settingValue came back empty. Only the switches, the height
// and the position can fail there, so the last return speaks for the position; a new typed key
// needs its line in both functions.
std::string settingType(const std::string& key) {
    namespace file = QuorvelSettingsFile;
    if (key == file::enabled.name || key == file::useGradient.name) return "true or false";
    if (key == file::barHeight.name) return "a number";
    return "a whole number";
}

// Reads one flow file and the files it runs. Every node it looks at counts
// towards FlowFile::mostNodes, the aliases' repeats too.
class Reader {
public:
    // Reads one document in full and returns its Flow. Runs once for the outermost file and again,
    // through runFlow, for a file that a step names; runByAnother tells the two apart, because
    // only the outermost flow may have a device block.
    std::shared_ptr<const Flow> flow(std::string_view source, const fs::path& file, bool runByAnother) {
        // Places in errors and relative runFlow paths are taken from file_, so the caller's file
        // is kept here and put back once this flow is read. Without that, later steps of the
        // caller would be placed in the wrong file.
        const fs::path previous = file_;
        file_ = file;
        YAML::Node root;
        try {
            // YAML::Load returns the first document and says nothing of the rest, so a second one
            // has to be found beforehand or its steps would be dropped in silence.
            if (const auto second = secondDocument(source))
                throw FlowFile::Error(place(*second), "a flow file holds one YAML document; this one holds more");
            root = YAML::Load(std::string(source));
        } catch (const YAML::ParserException& e) {
            // Uses msg rather than what(), whose text already has the line and column in it; the
            // place carries them here.
            throw FlowFile::Error(place(e.mark), e.msg);
        }
        auto flow = std::make_shared<Flow>();
        flow->file = file;
        // The default name, the file's name without its extension, which a "name" key replaces
        // below.
        flow->name = file.stem().string();
        if (root.IsSequence()) {
            // The short form: a bare list is the steps themselves, with the name from the file and
            // no device block.
            flow->steps = steps(root);
        } else if (root.IsMap()) {
            bool hasSteps = false;
            for (const auto& entry : root) {
                count(entry.first);
                const std::string key = scalar(entry.first, "a key");
                if (key == "name") {
                    flow->name = text(entry.second, "name takes the flow's name");
                } else if (key == "device") {
                    if (runByAnother)
                        fail(entry.first, "a flow that runFlow runs has no device of its own: it runs on the device "
                                          "of the flow that runs it");
                    flow->device = device(entry.second);
                    flow->hasDevice = true;
                } else if (key == "steps") {
                    flow->steps = steps(entry.second);
                    hasSteps = true;
                } else {
                    fail(entry.first, "unknown key " + inQuotes(key) + "; a flow has name, device and steps");
                }
            }
            // Only a missing key is refused here. An empty list under "steps" passes and gives a
            // flow without steps.
            if (!hasSteps) fail(root, "the flow has no steps: a list under \"steps:\"");
        } else {
            // An empty file and one with only comments come out as a null root, told here as
            // "nothing"; a lone scalar is "one value". The place is given as the file's start, as
            // a null root need not have a mark.
            throw FlowFile::Error({file, 1, 1}, "a flow is a mapping with steps, or a list of steps; this file holds " +
                                                    std::string(root.IsNull() || !root.IsDefined() ? "nothing" : "one value"));
        }
        file_ = previous;
        return flow;
    }

    // The flow that a runFlow step at `at` names, read once however often it is run.
    std::shared_ptr<const Flow> runFlow(const YAML::Node& at) {
        const std::string usage = "runFlow takes the path of a flow file, relative to this one";
        const std::string name = text(at, usage);
        // Checked before the path is looked at, so text sent to the device does not lead to a file
        // being opened.
        if (standalone_) fail(at, "a flow sent to the device stands alone: runFlow cannot name a file");
        if (fs::path(name).is_absolute()) fail(at, usage + ", not an absolute path");
        // Relative to the flow that holds the step, not to the working directory: in flows/a.yaml,
        // "sub/b.yaml" means flows/sub/b.yaml.
        fs::path file = file_.parent_path() / name;
        std::error_code error;
        // One spelling for each file: "b.yaml" and "x/../b.yaml" must give the same path, or the
        // cycle check and the cache below would take them for two files. If the path cannot be
        // resolved, the joined path is used as it is.
        const fs::path canonical = fs::weakly_canonical(file, error);
        if (!error) file = canonical;
        // The chain holds the flows whose reading has begun and not ended, so a match means that
        // the file runs itself in the end. If a.yaml runs b.yaml and that runs a.yaml, the message
        // reads "a.yaml → b.yaml → a.yaml".
        if (std::find(chain_.begin(), chain_.end(), file) != chain_.end()) {
            std::string cycle;
            for (auto it = std::find(chain_.begin(), chain_.end(), file); it != chain_.end(); ++it)
                cycle += it->filename().string() + " → ";
            fail(at, "runFlow makes a cycle: " + cycle + file.filename().string());
        }
        // A flow run a second time is the same shared object, and its nodes are not counted again.
        if (auto known = read_.find(file); known != read_.end()) return known->second;
        // file_ is still the calling flow's here, so a file that cannot be read is reported at the
        // runFlow step that names it.
        const std::string source = readText(file, place(at.Mark()));
        // Pushed before the flow is read, so that its own runFlow steps see it in the chain, and
        // popped afterwards, so that a later step may run the same file again without it passing
        // for a cycle.
        chain_.push_back(file);
        auto flow = this->flow(source, file, true);
        chain_.pop_back();
        read_[file] = flow;
        return flow;
    }

    // Puts the outermost file into the chain. Has to come before flow, or a flow that names its
    // own file would be read once more before the cycle showed.
    void enter(const fs::path& file) { chain_.push_back(file); }
    void standalone() { standalone_ = true; }

private:
    // Throws at the node's place in file_. Since it does not return, callers go on below a check
    // as if its condition held.
    [[noreturn]] void fail(const YAML::Node& node, const std::string& what) const {
        throw FlowFile::Error(place(node.Mark()), what);
    }

    FlowPlace place(const YAML::Mark& mark) const {
        // A node that was not parsed from text, such as the missing value of a step, has no mark;
        // the start of the file stands for it.
        if (mark.is_null()) return {file_, 1, 1};
        // yaml-cpp counts lines and columns from 0, a FlowPlace from 1.
        return {file_, mark.line + 1, mark.column + 1};
    }

    void count(const YAML::Node& node) {
        // An alias costs no text but is walked again wherever it stands, so a small file can
        // unfold into a very large flow. Counting visits rather than nodes written bounds that
        // work, and one counter serves the outer flow and those it runs.
        if (++nodes_ > FlowFile::mostNodes)
            fail(node, "the flow stands for more than " + std::to_string(FlowFile::mostNodes) +
                           " YAML nodes, with its aliases and the flows it runs");
    }

    // The text of a scalar; `what` says what the node should have been.
    std::string scalar(const YAML::Node& node, const std::string& what) {
        // Counts the node itself, so a caller that ends in scalar need not count it first.
        count(node);
        if (!node.IsScalar()) fail(node, what + " is a single value, not a " + (node.IsMap() ? "mapping" : node.IsSequence() ? "list" : "nothing"));
        return node.Scalar();
    }

    std::string text(const YAML::Node& node, const std::string& usage) {
        // Refuses what is not a scalar, and an empty scalar too, with the usage as the message.
        // The node is counted here only on the failing path; otherwise scalar counts it.
        if (!node.IsScalar() || node.Scalar().empty()) {
            count(node);
            fail(node, usage);
        }
        return scalar(node, usage);
    }

    double number(const YAML::Node& node, const std::string& usage) {
        const std::string text = scalar(node, usage);
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be the number: "5s" is refused because parsing stops before the s,
        // and so is "+5", as from_chars takes no plus sign. "inf" and "nan" parse but are not
        // finite.
        if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
            fail(node, usage + "; " + inQuotes(text) + " is not a number");
        return value;
    }

    double numberWithin(const YAML::Node& node, double lowest, double highest, const std::string& usage) {
        const double value = number(node, usage);
        // Both ends belong to the range. number has refused NaN already, which would slip through
        // these two comparisons.
        if (value < lowest || value > highest) fail(node, usage);
        return value;
    }

    unsigned long long whole(const YAML::Node& node, unsigned long long lowest, unsigned long long highest,
                             const std::string& usage) {
        const std::string text = scalar(node, usage);
        unsigned long long value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars reads no minus sign into an unsigned type, so "-1" is an error rather than a
        // huge number, and a value beyond 64 bits is an error too.
        if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
            fail(node, usage);
        return value;
    }

    bool boolean(const YAML::Node& node, const std::string& usage) {
        const std::string text = scalar(node, usage);
        if (text == "true") return true;
        if (text == "false") return false;
        fail(node, usage + "; " + inQuotes(text) + " is neither true nor false");
    }

    std::array<double, 2> point(const YAML::Node& node, const std::string& usage) {
        count(node);
        // The size is checked before the items are reached, so a list of one or three numbers gets
        // the usage, while a bad number is reported at its own place.
        if (!node.IsSequence() || node.size() != 2) fail(node, usage);
        return {number(node[0], usage), number(node[1], usage)};
    }

    std::array<double, 4> rect(const YAML::Node& node, const std::string& usage) {
        count(node);
        if (!node.IsSequence() || node.size() != 4) fail(node, usage);
        return {number(node[0], usage), number(node[1], usage), number(node[2], usage), number(node[3], usage)};
    }

    // The entries of a mapping, each key checked to be one of `keys`.
    std::map<std::string, YAML::Node> fields(const YAML::Node& node, std::initializer_list<std::string_view> keys,
                                            const std::string& usage) {
        // Values are handed back without being counted or checked, as only the caller knows their
        // form; the keys are done with here. The result is sorted by key, so a caller that loops
        // over it takes the keys in alphabetical order, not as written.
        count(node);
        if (!node.IsMap()) fail(node, usage);
        std::map<std::string, YAML::Node> found;
        for (const auto& entry : node) {
            const std::string key = scalar(entry.first, "a key");
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                std::string known;
                for (std::string_view k : keys) known += (known.empty() ? "" : ", ") + std::string(k);
                fail(entry.first, "unknown key " + inQuotes(key) + "; " + usage + " (keys: " + known + ")");
            }
            // YAML::Load keeps both entries of a repeated key, and the map would hold on to the
            // first alone, so the repetition is refused instead.
            if (found.contains(key)) fail(entry.first, "the key " + inQuotes(key) + " is given twice");
            found.emplace(key, entry.second);
        }
        return found;
    }

    // A mapping, its keys in the order written, for settings and bodies.
    std::vector<std::pair<YAML::Node, YAML::Node>> entries(const YAML::Node& node, const std::string& usage) {
        count(node);
        // Unlike fields, this takes keys of any name but refuses an empty mapping: writing no
        // settings or an empty battery body is taken as a mistake.
        if (!node.IsMap() || node.size() == 0) fail(node, usage);
        std::vector<std::pair<YAML::Node, YAML::Node>> list;
        for (const auto& entry : node) {
            const std::string key = scalar(entry.first, "a key");
            for (const auto& earlier : list)
                if (earlier.first.Scalar() == key) fail(entry.first, "the key " + inQuotes(key) + " is given twice");
            list.emplace_back(entry.first, entry.second);
        }
        return list;
    }

    // Settings as the file keeps them: each value of its key's type. With
    // `step`, the settings a check expects: null for a key that is absent,
    // and the check's timeout among them.
    std::vector<std::pair<std::string, nlohmann::json>> settings(const YAML::Node& node, const std::string& usage,
                                                                 FlowStep* step = nullptr) {
        std::vector<std::pair<std::string, nlohmann::json>> list;
        for (const auto& [key, value] : entries(node, usage)) {
            count(value);
            // In a check the key "timeout" is the step's own and does not join the list, so a
            // check cannot expect a setting of that name.
            if (step && key.Scalar() == "timeout") {
                timeout(value, *step);
                continue;
            }
            // Only a check can give null, for "this key is absent". Without a step, as when
            // defaults are written, a null falls to the scalar check below and is refused.
            if (step && value.IsNull()) {
                list.emplace_back(key.Scalar(), nullptr);
                continue;
            }
            if (!value.IsScalar()) fail(value, "a setting's value is a single value");
            // yaml-cpp tags a quoted scalar "!" and a plain one "?", which is how the quoting is
            // still known after parsing.
            const auto typed = settingValue(key.Scalar(), value.Scalar(), value.Tag() == "!");
            if (!typed) fail(value, key.Scalar() + " takes " + settingType(key.Scalar()) + ", not " + inQuotes(value.Scalar()));
            list.emplace_back(key.Scalar(), *typed);
        }
        return list;
    }

    // The battery as POST /api/battery takes it: a mapping of plain values,
    // read as JSON and checked as the device checks a request. A replay's
    // recording must be one the device offers.
    BatteryChange battery(const YAML::Node& node) {
        const std::string usage = "battery takes {current, max, status}, {discharge: N}, {charge: M}, {hold: true}, "
                                  "{replay: NAME, from: T} or {none: true}";
        nlohmann::json body = nlohmann::json::object();
        for (const auto& [key, value] : entries(node, usage)) {
            count(value);
            if (!value.IsScalar()) fail(value, usage);
            // Plain typing gives numbers, true and false as JSON values, so the body equals what a
            // request would have carried: {discharge: 20} becomes {"discharge": 20}.
            body[key.Scalar()] = plainValue(value.Scalar(), value.Tag() == "!");
        }
        try {
            BatteryChange change = BatteryChange::fromJson(body, "the battery");
            // Called for its exception alone, the path is not used: a recording that is not
            // offered stops the flow as it is read, not halfway through its run.
            if (change.kind == BatteryChange::Kind::model && change.model == BatteryModel::Kind::replay)
                FlowDevice::offeredRecording(change.recording);
            return change;
        } catch (const std::exception& e) {  // the fields' Error, or no such recording
            fail(node, "battery: " + std::string(e.what()) + "; " + usage);
        }
    }

    // Turns manual, real or a number into a rate: "60x" and "60" both give 60, "real" gives 1.
    // Shared by the device block and the clock step, so both take the same forms.
    double clockRate(const YAML::Node& node, const std::string& usage) {
        const std::string text = scalar(node, usage);
        if (text == "manual") return DeviceClock::manualRate;
        if (text == "real") return 1;
        double rate = 0;
        const std::string digits = text.ends_with('x') ? text.substr(0, text.size() - 1) : text;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), rate);
        // The range is written as a negation so that NaN, for which both comparisons are false, is
        // refused along with rates outside it. A lone "x" leaves no digits and fails to parse.
        if (error != std::errc() || end != digits.data() + digits.size() || !(rate >= 1 && rate <= DeviceClock::fastestRate))
            fail(node, usage);
        return rate;
    }

    FlowDeviceSetup device(const YAML::Node& node) {
        FlowDeviceSetup setup;
        const std::string usage = "device takes model, battery, defaults, clock and time";
        // The keys are handled independently of one another, since fields returns them sorted and
        // not in the order of the flow.
        for (const auto& [key, value] : fields(node, {"model", "battery", "defaults", "clock", "time"}, usage)) {
            if (key == "model") {
                setup.model = scalar(value, "model");
                if (!DeviceModel::named(setup.model)) fail(value, "model takes small or large, not " + inQuotes(setup.model));
            } else if (key == "battery") {
                setup.battery = battery(value);
            } else if (key == "defaults") {
                setup.defaults = settings(value, "defaults takes settings, {KEY: VALUE, ...}");
            } else if (key == "clock") {
                setup.clockRate = clockRate(value, "clock takes manual, real or a rate from 1x to 3600x");
            } else {
                // Only "time" is left here, as fields has refused keys outside its list.
                time(value, setup);
            }
        }
        return setup;
    }

    // "2026-06-01T09:41", with seconds, and with "Z" or an offset "+02:00"
    // after it: the time of day the status bar shows.
    void time(const YAML::Node& node, FlowDeviceSetup& setup) {
        const std::string usage = "time takes a date and time of day, YYYY-MM-DDTHH:MM[:SS][Z|+HH:MM]";
        const std::string text = scalar(node, usage);
        int year = 0;
        unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
        int offsetHours = 0, offsetMinutes = 0, used = 0;
        char sign = 0;
        // Tries one format against the whole text. sscanf does not count %n in its result, so that
        // must equal the number of fields, and the offset %n stores must be the text's length.
        // used is cleared first because %n is not reached when an earlier part fails. For
        // "2026-06-01T09:41Z" the first format reads its five fields but stops at 16 of 17
        // characters, and the third one fits.
        auto matches = [&](const char* format, auto... fields) {
            used = 0;
            return std::sscanf(text.c_str(), format, fields..., &used) == int(sizeof...(fields)) &&
                   std::size_t(used) == text.size();
        };
        // A failed try may leave values behind, as the fifth format does with "09:41:30+02:00": it
        // reads ":" as the sign and 30 as the offset's hours before it fails. The sixth then
        // overwrites every field, so a format added here must set whatever an earlier one may have
        // touched.
        const bool read = matches("%4d-%2u-%2uT%2u:%2u%n", &year, &month, &day, &hour, &minute) ||
                          matches("%4d-%2u-%2uT%2u:%2u:%2u%n", &year, &month, &day, &hour, &minute, &second) ||
                          matches("%4d-%2u-%2uT%2u:%2uZ%n", &year, &month, &day, &hour, &minute) ||
                          matches("%4d-%2u-%2uT%2u:%2u:%2uZ%n", &year, &month, &day, &hour, &minute, &second) ||
                          matches("%4d-%2u-%2uT%2u:%2u%c%2d:%2d%n", &year, &month, &day, &hour, &minute, &sign,
                                  &offsetHours, &offsetMinutes) ||
                          matches("%4d-%2u-%2uT%2u:%2u:%2u%c%2d:%2d%n", &year, &month, &day, &hour, &minute, &second,
                                  &sign, &offsetHours, &offsetMinutes);
        using namespace std::chrono;
        const year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
        // ok() refuses days the calendar lacks, such as February 30. The sign is checked because
        // %c takes any character: "09:41:30:20" fits the fifth format with ":" as its sign. An
        // offset such as "+-2:00" parses as well and is stopped by the test for negative hours.
        if (!read || !date.ok() || year < 1970 || hour > 23 || minute > 59 || second > 59 ||
            (sign != 0 && sign != '+' && sign != '-') || offsetHours < 0 || offsetHours > 14 || offsetMinutes < 0 ||
            offsetMinutes > 59)
            fail(node, usage + ", not " + inQuotes(text));
        // In seconds east of UTC; without an offset, or with "Z", the fields are 0 and the time is
        // taken as UTC.
        setup.utcOffset = (sign == '-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
        // Seconds from 1970 to the written time of day, as if it were UTC.
        // "2026-06-01T09:41+02:00" is day 20605, which gives 1780306860; taking off the offset of
        // 7200 leaves 1780299660, which is 07:41 UTC, as startTime.
        const double local = double(sys_days(date).time_since_epoch().count()) * 86400 + hour * 3600 + minute * 60 + second;
        setup.startTime = local - setup.utcOffset;
    }

    std::vector<FlowStep> steps(const YAML::Node& node) {
        count(node);
        if (!node.IsSequence()) fail(node, "steps is a list of steps, each \"- command\" or \"- command: value\"");
        std::vector<FlowStep> list;
        // Steps are read in order and the first that does not fit ends the reading. A repeat step
        // comes back here for its inner list.
        for (const auto& item : node) list.push_back(step(item));
        return list;
    }

    FlowStep step(const YAML::Node& node) {
        count(node);
        std::string name;
        // Stays null for a step that is a command alone, so "- home" and "- home:" look the same
        // to command.
        YAML::Node value;
        if (node.IsScalar()) {
            name = node.Scalar();
        } else if (node.IsMap() && node.size() == 1) {
            name = scalar(node.begin()->first, "a command");
            value = node.begin()->second;
        } else if (node.IsMap()) {
            std::string names;
            for (const auto& entry : node) names += (names.empty() ? "" : ", ") + entry.first.as<std::string>("?");
            fail(node, "a step names one command, this one names " + std::to_string(node.size()) + " (" + names +
                           "); a command's options go inside its value: \"- tapOn: {text: Done, index: 1}\"");
        } else {
            fail(node, "a step is a command alone (- home) or a command and its value (- tapOn: Settings)");
        }
        FlowStep step;
        // Place and text are set before the command is read, while file_ still names this flow;
        // reading the command may change the step's timeout and, for runFlow, go through another
        // file.
        step.place = place(node.Mark());
        step.text = oneLine(node);
        step.command = command(name, node, value, step);
        return step;
    }

    static std::string oneLine(const YAML::Node& node) {
        YAML::Emitter out;
        out.SetMapFormat(YAML::Flow);
        out.SetSeqFormat(YAML::Flow);
        out << node;
        std::string text = out.c_str();
        // A step written as a mapping is emitted in braces, which the list in the file does not
        // show: {tapOn: Settings} becomes tapOn: Settings.
        if (text.size() > 2 && text.front() == '{' && text.back() == '}') text = text.substr(1, text.size() - 2);
        constexpr std::size_t longest = 80;
        // Cut to 77 bytes and three dots, so the text with its dots is 80 long.
        if (text.size() > longest) text = text.substr(0, longest - 3) + "...";
        return text;
    }

    void timeout(const YAML::Node& node, FlowStep& step) {
        step.timeout = numberWithin(node, 0, 3600, "timeout takes real seconds, up to 3600");
    }

    // Chooses the command by name and reads its value into the matching type. An option for the
    // wait, timeout, goes into step instead of the returned command, which is why step is passed
    // along. Names not handled by hand are tried as Settings steps at the end.
    Command command(const std::string& name, const YAML::Node& node, const YAML::Node& value, FlowStep& step) {
        // Gives a missing value an error at the step's own place, before the reading of the value
        // would complain about a null node.
        const auto needs = [&](const std::string& usage) {
            if (!value || value.IsNull()) fail(node, name + " needs a value: " + usage);
        };
        if (name == "tapOn") {
            const std::string usage = "tapOn takes TEXT, {text: TEXT, index: N}, {id: ID} or {point: [X, Y]}";
            needs(usage);
            if (value.IsScalar()) return TapOnText{text(value, usage)};
            auto f = fields(value, {"text", "index", "id", "point", "timeout"}, usage);
            // Exactly one way to name the target: none, or two together, would leave open what is
            // tapped.
            if (f.count("text") + f.count("id") + f.count("point") != 1) fail(value, usage);
            // Membership is tested before f[...] throughout, because operator[] of a map adds an
            // empty node for a key that is not there.
            if (f.contains("index") && !f.contains("text")) fail(f["index"], "index goes with text");
            if (f.contains("timeout")) timeout(f["timeout"], step);
            if (f.contains("id")) return Settings{settingsStep("tap", {f["id"]}, value)};
            if (f.contains("point")) {
                const auto at = point(f["point"], "point takes [X, Y] in screen points");
                return TapOnPoint{at[0], at[1]};
            }
            TapOnText tap{text(f["text"], usage)};
            if (f.contains("index")) tap.index = whole(f["index"], 0, 1000, "index takes a whole number from 0");
            return tap;
        }
        if (name == "drag") {
            const std::string usage = "drag takes {from: [X, Y], to: [X, Y], steps: N}";
            needs(usage);
            auto f = fields(value, {"from", "to", "steps"}, usage);
            if (!f.contains("from") || !f.contains("to")) fail(value, usage);
            Drag drag{point(f["from"], usage), point(f["to"], usage)};
            if (f.contains("steps"))
                drag.steps = int(whole(f["steps"], 1, FlowFile::mostDragSteps, "steps takes a whole number from 1 to " +
                                                                                  std::to_string(FlowFile::mostDragSteps)));
            return drag;
        }
        if (name == "home" || name == "respring" || name == "stopRecording") {
            // "- home:" with nothing after it passes, only a real value is refused.
            if (value && !value.IsNull()) fail(value, name + " takes no value");
            if (name == "home") return Home{};
            if (name == "respring") return Respring{};
            return StopRecording{};
        }
        if (name == "rotate") {
            const std::string usage = "rotate takes landscape or portrait";
            needs(usage);
            const auto to = orientationNamed(scalar(value, usage));
            if (!to) fail(value, usage);
            return Rotate{*to};
        }
        if (name == "clock") {
            const std::string usage = "clock takes {advance: SECONDS} or {rate: manual | real | Nx}";
            needs(usage);
            auto f = fields(value, {"advance", "rate"}, usage);
            // fields has limited the keys to these two, so a size of 1 means one of them and not
            // both; an empty mapping is refused as well.
            if (f.size() != 1) fail(value, usage);
            if (f.contains("advance"))
                return Clock{numberWithin(f["advance"], 0.001, 7 * 24 * 3600, "advance takes seconds, up to a week"),
                             std::nullopt};
            return Clock{std::nullopt, clockRate(f["rate"], "rate takes manual, real or a rate from 1x to 3600x")};
        }
        if (name == "defaults") {
            const std::string usage = "defaults takes {write: {KEY: VALUE, ...}} or {delete: KEY}";
            needs(usage);
            auto f = fields(value, {"write", "delete"}, usage);
            // The same test as for clock: one step either writes or deletes.
            if (f.size() != 1) fail(value, usage);
            if (f.contains("write")) return Defaults{settings(f["write"], "write takes {KEY: VALUE, ...}"), {}};
            return Defaults{{}, text(f["delete"], "delete takes a key")};
        }
        if (name == "battery") {
            needs("battery takes a body as POST /api/battery does: {current, max, status}, {discharge: N}, ...");
            return Battery{battery(value)};
        }
        if (name == "lock") {
            const std::string usage = "lock takes the seconds the device sleeps, up to a week";
            needs(usage);
            return Lock{numberWithin(value, 0.001, 7 * 24 * 3600, usage)};
        }
        if (name == "assertVisible" || name == "assertNotVisible") {
            const std::string usage = name + " takes TEXT or {text: TEXT, timeout: SECONDS}";
            needs(usage);
            // Both commands share this branch and differ in the flag taken from the name here.
            AssertVisible check{{}, name == "assertVisible"};
            if (value.IsScalar()) {
                check.text = text(value, usage);
                return check;
            }
            auto f = fields(value, {"text", "timeout"}, usage);
            if (!f.contains("text")) fail(value, usage);
            check.text = text(f["text"], usage);
            if (f.contains("timeout")) timeout(f["timeout"], step);
            return check;
        }
        if (name == "assertForeground") {
            const std::string usage = "assertForeground takes PROCESS or {process: PROCESS, timeout: SECONDS}";
            needs(usage);
            if (value.IsScalar()) return AssertForeground{text(value, usage)};
            auto f = fields(value, {"process", "timeout"}, usage);
            if (!f.contains("process")) fail(value, usage);
            if (f.contains("timeout")) timeout(f["timeout"], step);
            return AssertForeground{text(f["process"], usage)};
        }
        if (name == "assertSetting") {
            const std::string usage = "assertSetting takes {KEY: VALUE, ...}, null for a key that is absent";
            needs(usage);
            AssertSetting check{settings(value, usage, &step)};
            // Can happen although entries refuses an empty mapping: {timeout: 5} alone has an
            // entry but leaves nothing to check.
            if (check.expected.empty()) fail(value, usage);
            return check;
        }
        if (name == "assertBar") return assertBar(value, step);
        if (name == "assertScreenshot") return assertScreenshot(value, step);
        if (name == "runFlow") {
            needs("runFlow takes the path of a flow file, relative to this one");
            return RunFlow{runFlow(value)};
        }
        if (name == "repeat") {
            const std::string usage = "repeat takes {times: N, steps: [...]}";
            needs(usage);
            auto f = fields(value, {"times", "steps"}, usage);
            if (!f.contains("times") || !f.contains("steps")) fail(value, usage);
            // The inner steps are read and counted once, whatever times says; the repetition is
            // left to whoever plays the flow.
            Repeat repeat{unsigned(whole(f["times"], 1, FlowFile::mostRepeats,
                                         "times takes a whole number from 1 to " + std::to_string(FlowFile::mostRepeats))),
                          steps(f["steps"])};
            return repeat;
        }
        if (name == "takeScreenshot" || name == "startRecording") {
            const std::string usage = name + " takes a NAME for its file: letters, digits, '-', '_' and '.'";
            needs(usage);
            const std::string file = fileName(value, usage);
            if (name == "takeScreenshot") return TakeScreenshot{file};
            return StartRecording{file};
        }
        // The Settings commands come from the table of forms, so a word added there is known here
        // without a change. Current and former words both work, and a shot is passed over, as
        // commands() leaves it out too.
        for (const SettingsStep::Form& form : SettingsStep::forms())
            if (form.kind != SettingsStep::Kind::shot && (form.word == name || form.formerWord == name))
                return Settings{settingsStep(name, value, node)};
        fail(node, "unknown command " + inQuotes(name) + "; the commands are " + FlowFile::commands());
    }

    Command assertBar(const YAML::Node& value, FlowStep& step) {
        const std::string usage = "assertBar takes {process, reading, tolerance, drawn, frame, shown, timeout}";
        if (!value || value.IsNull()) fail(value, "assertBar needs a value: " + usage);
        auto f = fields(value, {"process", "reading", "tolerance", "drawn", "frame", "shown", "timeout"}, usage);
        AssertBar check;
        if (f.contains("process")) check.process = text(f["process"], "process takes a process's name");
        if (f.contains("reading")) check.reading = number(f["reading"], "reading takes the bar's last reading");
        if (f.contains("tolerance"))
            check.tolerance = numberWithin(f["tolerance"], 0, 1, "tolerance takes a number from 0 to 1");
        if (f.contains("drawn")) check.drawn = whole(f["drawn"], 0, ~0ull, "drawn takes how often the bar was drawn");
        if (f.contains("frame")) check.frame = rect(f["frame"], "frame takes [X, Y, WIDTH, HEIGHT] in points");
        if (f.contains("shown")) check.shown = boolean(f["shown"], "shown takes true or false");
        if (f.contains("timeout")) timeout(f["timeout"], step);
        // process only picks the bar, tolerance only loosens a comparison and timeout only sets
        // the wait, so a step with nothing else would check nothing.
        if (!check.reading && !check.drawn && !check.frame && !check.shown)
            fail(value, "assertBar checks at least one of reading, drawn, frame and shown");
        return check;
    }

    Command assertScreenshot(const YAML::Node& value, FlowStep& step) {
        const std::string usage =
            "assertScreenshot takes NAME or {name, region: statusBar | screen | [X, Y, W, H], maxDifferentPixels: N}";
        if (!value || value.IsNull()) fail(value, "assertScreenshot needs a value: " + usage);
        AssertScreenshot check;
        if (value.IsScalar()) {
            check.name = fileName(value, usage);
            return check;
        }
        auto f = fields(value, {"name", "region", "maxDifferentPixels", "timeout"}, usage);
        if (!f.contains("name")) fail(value, usage);
        check.name = fileName(f["name"], usage);
        if (f.contains("region")) {
            const YAML::Node& region = f["region"];
            if (region.IsSequence()) {
                check.region = AssertScreenshot::Region::rect;
                check.rect = rect(region, "region takes statusBar, screen or [X, Y, WIDTH, HEIGHT] in points");
                // Only the size is checked here; X and Y may be any finite numbers.
                if (check.rect[2] <= 0 || check.rect[3] <= 0) fail(region, "a region has a width and a height");
            } else {
                const std::string name = scalar(region, "region");
                // "screen" changes nothing and keeps the region that AssertScreenshot starts with,
                // the same as giving no region.
                if (name == "statusBar") check.region = AssertScreenshot::Region::statusBar;
                else if (name != "screen") fail(region, "region takes statusBar, screen or [X, Y, WIDTH, HEIGHT]");
            }
        }
        if (f.contains("maxDifferentPixels"))
            check.maxDifferentPixels = whole(f["maxDifferentPixels"], 0, ~0ull, "maxDifferentPixels takes a whole number");
        if (f.contains("timeout")) timeout(f["timeout"], step);
        return check;
    }

    // A name that makes a file of its own in a folder: no path, no hidden file.
    std::string fileName(const YAML::Node& node, const std::string& usage) {
        const std::string name = text(node, usage);
        // text has refused an empty name, so front() has a character to look at. The leading dot
        // rules out "." and ".." along with hidden files, and a slash is not among the allowed
        // characters.
        const bool plain = name.size() <= 100 && name.front() != '.' &&
                           std::all_of(name.begin(), name.end(), [](unsigned char c) {
                               return std::isalnum(c) || c == '-' || c == '_' || c == '.';
                           });
        if (!plain) fail(node, usage);
        return name;
    }

    // A Settings step: its arguments from the value, a scalar for one, a
    // one-entry mapping {A: B} or a list [A, B] for two.
    SettingsStep settingsStep(const std::string& word, const YAML::Node& value, const YAML::Node& at) {
        std::vector<std::string> arguments;
        if (!value || value.IsNull()) {
        } else if (value.IsScalar()) {
            arguments.push_back(value.Scalar());
        } else if (value.IsMap() && value.size() == 1) {
            arguments = {scalar(value.begin()->first, word), scalar(value.begin()->second, word)};
        } else if (value.IsSequence()) {
            // A list may have any length here; whether the number of arguments suits the word is
            // left to SettingsStep::make, whose error gets its place below.
            for (const auto& item : value) arguments.push_back(scalar(item, word));
        } else {
            arguments = {"", "", ""};  // fits no form
        }
        count(value);
        try {
            return SettingsStep::make(word, std::move(arguments));
        } catch (const SettingsStep::Error& e) {
            // A step without a value has no place of its own, so the error points at the step
            // instead.
            fail(value && !value.IsNull() ? value : at, e.what());
        }
    }

    SettingsStep settingsStep(const std::string& word, std::vector<YAML::Node> nodes, const YAML::Node& at) {
        std::vector<std::string> arguments;
        // Here an argument must be nonempty text, so a mapping, a list or an empty ID ends with
        // this usage before the step is made.
        for (const auto& node : nodes) arguments.push_back(text(node, word + " takes an ID"));
        try {
            return SettingsStep::make(word, std::move(arguments));
        } catch (const SettingsStep::Error& e) {
            fail(at, e.what());
        }
    }

    // The flow being read at the moment: it gives errors their file and runFlow paths their
    // folder. flow sets it and puts it back.
    fs::path file_;
    // The flows begun and not finished, the outermost first; used to find cycles.
    std::vector<fs::path> chain_;
    // The finished flows by resolved path. An entry is made after its flow was read whole, so a
    // flow still in progress is not found here.
    std::map<fs::path, std::shared_ptr<const Flow>> read_;
    // Nodes visited so far over all the files this Reader reads; it does not go back when a flow
    // ends.
    std::size_t nodes_ = 0;
    bool standalone_ = false;
};

}  // namespace

std::shared_ptr<const Flow> FlowFile::read(const fs::path& file) {
    std::error_code error;
    // The resolved path also sets the folder for runFlow: for a flow opened through a symbolic
    // link, relative paths start from where the link leads.
    fs::path canonical = fs::weakly_canonical(file, error);
    if (error) canonical = file;
    // Line and column 0 stand for no place within the file, since real places start at 1.
    const std::string text = readText(file, {file, 0, 0});
    Reader reader;
    reader.enter(canonical);
    return reader.flow(text, canonical, false);
}

std::shared_ptr<const Flow> FlowFile::parse(std::string_view text, const fs::path& file, bool standalone) {
    Reader reader;
    // The text is not loaded from this path; it serves as the name in errors and, unless the flow
    // stands alone, as the base for the files runFlow names.
    reader.enter(file);
    if (standalone) reader.standalone();
    return reader.flow(text, file, false);
}

// The list for the "unknown command" error. The first part is kept by hand, so a command added to
// Reader::command has to be added here too; the Settings words follow from their table, without
// the former words that are still accepted.
std::string FlowFile::commands() {
    std::string list =
        "tapOn, drag, home, rotate, respring, battery, clock, defaults, lock, assertVisible, assertNotVisible, "
        "assertForeground, assertSetting, assertBar, assertScreenshot, runFlow, repeat, takeScreenshot, "
        "startRecording, stopRecording";
    for (const SettingsStep::Form& form : SettingsStep::forms())
        if (form.kind != SettingsStep::Kind::shot) list += ", " + std::string(form.word);
    return list;
}
