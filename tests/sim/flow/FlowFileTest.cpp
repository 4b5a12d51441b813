// Flow files as the flow verb and the page read them: every command into the
// step it says, each value of the type its key keeps, the flows a flow runs
// read and checked before anything runs; and every fault of a file reported
// once, with the file, line and column of the node at fault.

#include <gtest/gtest.h>

#include <fstream>

#include "FlowFile.h"
#include "support/TemporaryDevice.h"

namespace {

namespace fs = std::filesystem;
using namespace FlowCommands;

// Writes flow files into a temporary folder, reads them with FlowFile::read and checks what comes
// back. A good file gives a flow with its name, device settings and steps, where each step holds
// one command as a variant beside its place, text and timeout. A faulty one throws
// FlowFile::Error, whose text starts with the canonical path of the file, and errorOf cuts that
// path off so that a table can state the rest. Files that a runFlow names have to be written
// before the file that runs them is read, since reading follows them.
class FlowFileTest : public ::testing::Test {
protected:
    // Creates the parent folders first, since an ofstream does not, and replaces a file of the
    // same name, which lets the loops below reuse one name. The stream is a temporary and closes
    // at the end of its statement, so the text is on disk before the path is returned.
    fs::path write(const std::string& name, const std::string& text) const {
        const fs::path file = folder.root() / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
        return file;
    }

    // The error that reading the text gives, as "LINE:COLUMN: message".
    std::string errorOf(const std::string& text) const {
        const fs::path file = write("flow.yaml", text);
        try {
            FlowFile::read(file);
        } catch (const FlowFile::Error& e) {
            // The error names the file by its canonical path, so the expected prefix is made the
            // same way; a temporary folder reached through a link would not match otherwise.
            const std::string prefix = fs::weakly_canonical(file).string() + ":";
            std::string message = e.what();
            EXPECT_TRUE(message.starts_with(prefix)) << message;
            return message.substr(prefix.size());
        }
        // Stands for "no error". The tables' errors begin with a line number, so a text that was
        // accepted by mistake fails the comparison and shows this word.
        return "read";
    }

    TemporaryDevice folder;
};

TEST_F(FlowFileTest, AFlowReadsIntoTheStepsItSays) {
    const auto flow = FlowFile::read(write("bar-on.yaml", R"(name: Turning the bar on
device:
  model: large
  defaults: {enabled: false, barHeight: 3, vertPos: 2, fullColor: 00ff0000, "42": ffff0000, note: '12'}
  clock: 60x
  time: 2026-06-01T21:05:30+02:00
steps:
  - tapOn: Settings
  - tapOn: {text: Quorvel, index: 1, timeout: 9}
  - tapOn: {id: respring}
  - tapOn: {point: [10, 20.5]}
  - drag: {from: [5, 300], to: [5, 120], steps: 4}
  - home
  - rotate: landscape
  - toggle: enabled
  - choose: {vertPos: Bottom}
  - step: {height: "+"}
  - pick: ff00ff00
  - scrollTo: Respring
  - back
  - respring
  - clock: {advance: 300}
  - clock: {rate: manual}
  - defaults: {write: {useGradient: true}}
  - defaults: {delete: fullColor}
  - lock: 3600
  - assertVisible: Quorvel
  - assertNotVisible: {text: Back, timeout: 1}
  - assertForeground: SpringBoard
  - assertSetting: {enabled: true, emptyColor: null, timeout: 2}
  - assertBar: {reading: 0.57, frame: [0, 0, 320, 2], shown: true}
  - assertScreenshot: {name: bar-on, region: statusBar, maxDifferentPixels: 3}
  - repeat: {times: 2, steps: [home, {clock: {advance: 60}}]}
  - takeScreenshot: bar-on
  - startRecording: day
  - stopRecording
)"));
    EXPECT_EQ(flow->name, "Turning the bar on");
    EXPECT_TRUE(flow->hasDevice);
    EXPECT_EQ(flow->device.model, "large");
    EXPECT_EQ(flow->device.clockRate, 60);
    // The offset written behind the time is kept by itself, 2 × 3600 seconds, while the start time
    // below is already in UTC.
    EXPECT_EQ(flow->device.utcOffset, 7200);
    // With value_or a missing time fails the comparison as 0, and an empty optional is not
    // dereferenced.
    EXPECT_EQ(flow->device.startTime.value_or(0), 1780340730);  // 2026-06-01T19:05:30Z
    // Each setting of the type the settings file keeps its key as.
    const std::vector<std::pair<std::string, nlohmann::json>> defaults{
        {"enabled", false}, {"barHeight", 3.0},      {"vertPos", 2},
        {"fullColor", "00ff0000"}, {"42", "ffff0000"}, {"note", "12"}};
    // The list keeps the order of the file. The quoted '12' of an unknown key stays text, while
    // barHeight, written as 3, becomes a floating-point number.
    EXPECT_EQ(flow->device.defaults, defaults);
    // nlohmann::json counts 3 and 3.0 as equal, so the comparison above cannot tell an integer
    // from a float and the type needs a check of its own.
    EXPECT_TRUE(flow->device.defaults[1].second.is_number_float());

    const auto& steps = flow->steps;
    // Stops the test on a wrong count, since the lines below index into the list. The two steps
    // inside repeat belong to that command and are not counted here.
    ASSERT_EQ(steps.size(), 29u);
    EXPECT_EQ(steps[0].place.line, 8);
    EXPECT_EQ(steps[0].place.column, 5);
    EXPECT_EQ(steps[0].text, "tapOn: Settings");
    // std::get throws if the step holds another command, so these lines check the kind of the
    // command along with its value.
    EXPECT_EQ(std::get<TapOnText>(steps[0].command).text, "Settings");
    EXPECT_EQ(std::get<TapOnText>(steps[1].command).index, 1u);
    // The timeout is written among the command's own keys but is kept on the step. A step that
    // gives none has 5.
    EXPECT_EQ(steps[1].timeout, 9);
    EXPECT_EQ(steps[0].timeout, 5);
    // A tap by id turns into a command line of the settings app, while taps by text and by point
    // have command types of their own.
    EXPECT_EQ(std::get<FlowCommands::Settings>(steps[2].command).step.line(), "tap respring");
    EXPECT_EQ(std::get<TapOnPoint>(steps[3].command).y, 20.5);
    EXPECT_EQ(std::get<Drag>(steps[4].command).steps, 4);
    EXPECT_TRUE(std::holds_alternative<Home>(steps[5].command));
    EXPECT_EQ(std::get<Rotate>(steps[6].command).to, Orientation::landscape);
    // The mapping {vertPos: Bottom} is flattened into the words of the line, key first and then
    // value.
    EXPECT_EQ(std::get<FlowCommands::Settings>(steps[8].command).step.line(), "choose vertPos Bottom");
    EXPECT_EQ(std::get<FlowCommands::Settings>(steps[9].command).step.line(), "step height +");
    EXPECT_EQ(std::get<FlowCommands::Settings>(steps[12].command).step.line(), "back");
    // Unlike back just before it, a bare respring is a command of its own and not a line for the
    // settings app.
    EXPECT_TRUE(std::holds_alternative<Respring>(steps[13].command));
    EXPECT_EQ(std::get<Clock>(steps[14].command).advance, 300);
    // The manual clock is kept as the rate 0, where 60x in the device block is kept as 60.
    EXPECT_EQ(std::get<Clock>(steps[15].command).rate, 0);
    EXPECT_EQ(std::get<Defaults>(steps[16].command).write[0].second, true);
    EXPECT_EQ(std::get<Defaults>(steps[17].command).remove, "fullColor");
    EXPECT_EQ(std::get<Lock>(steps[18].command).seconds, 3600);
    EXPECT_FALSE(std::get<AssertVisible>(steps[20].command).visible);
    EXPECT_EQ(steps[20].timeout, 1);
    const auto& setting = std::get<AssertSetting>(steps[22].command);
    // Three keys are written, but timeout goes to the step and leaves two settings. The null stays
    // in the list as a value to be expected.
    ASSERT_EQ(setting.expected.size(), 2u);
    EXPECT_TRUE(setting.expected[1].second.is_null());
    EXPECT_EQ(steps[22].timeout, 2);
    const auto& bar = std::get<AssertBar>(steps[23].command);
    // The step names no process, so this is the default.
    EXPECT_EQ(bar.process, "SpringBoard");
    EXPECT_EQ(bar.reading, 0.57);
    EXPECT_EQ(bar.frame, (std::array<double, 4>{0, 0, 320, 2}));
    EXPECT_FALSE(bar.drawn);
    const auto& shot = std::get<AssertScreenshot>(steps[24].command);
    EXPECT_EQ(shot.region, AssertScreenshot::Region::statusBar);
    EXPECT_EQ(shot.maxDifferentPixels, 3u);
    const auto& repeat = std::get<Repeat>(steps[25].command);
    EXPECT_EQ(repeat.times, 2u);
    // The steps inside a repeat take the same two forms as those outside: a command alone, or a
    // mapping with one command.
    ASSERT_EQ(repeat.steps.size(), 2u);
    EXPECT_EQ(std::get<Clock>(repeat.steps[1].command).advance, 60);
    EXPECT_EQ(std::get<StartRecording>(steps[27].command).name, "day");
    // Step 23 is assertBar, which counts as a check, and step 26 is takeScreenshot, which does
    // not.
    EXPECT_TRUE(steps[23].isCheck());
    EXPECT_FALSE(steps[26].isCheck());
}

TEST_F(FlowFileTest, WithoutADeviceBlockAFlowStartsOnAFixedDayAndAManualClock) {
    const auto flow = FlowFile::read(write("plain.yaml", "steps: [home]\n"));
    // Without a name key the flow is named after its file, less the extension.
    EXPECT_EQ(flow->name, "plain");
    EXPECT_FALSE(flow->hasDevice);
    EXPECT_EQ(flow->device.model, "small");
    EXPECT_EQ(flow->device.clockRate, 0);
    EXPECT_FALSE(flow->device.startTime) << "the default day, or a replay's own";
    EXPECT_EQ(flow->device.utcOffset, 0);
    EXPECT_FALSE(flow->device.battery);
}

// The battery, in a step or in the device block, takes every body that
// POST /api/battery takes, and reads into the same request.
TEST_F(FlowFileTest, TheBatteryTakesEveryBodyTheDeviceTakes) {
    struct Case {
        std::string value;
        // Each case sets exactly one of the two fields: fixed where the change has a kind of its
        // own, model where it starts a battery model. In the second case the kind of the change
        // has to be BatteryChange::Kind::model, and the model's own kind is compared as well.
        std::optional<BatteryChange::Kind> fixed;
        std::optional<BatteryModel::Kind> model;
    };
    const std::vector<Case> cases{
        {"{current: 57, max: 100, status: Discharging}", BatteryChange::Kind::charge, {}},
        {"{current: 57, max: 100}", BatteryChange::Kind::charge, {}},
        {"{status: Charging}", BatteryChange::Kind::status, {}},
        {"{none: true}", BatteryChange::Kind::none, {}},
        {"{host: true}", BatteryChange::Kind::host, {}},
        {"{discharge: 12.5}", {}, BatteryModel::Kind::discharge},
        {"{charge: 40}", {}, BatteryModel::Kind::charge},
        {"{hold: true}", {}, BatteryModel::Kind::hold},
        {"{replay: working-day.dat, from: 1700000000}", {}, BatteryModel::Kind::replay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The same body goes into the device block and into a step of one file, so both places
        // have to read it alike.
        const auto flow = FlowFile::read(
            write("battery.yaml", "device: {battery: " + c.value + "}\nsteps:\n  - battery: " + c.value + "\n"));
        // The optional is dereferenced in the next line, so an empty one has to end the test here.
        ASSERT_TRUE(flow->device.battery);
        for (const BatteryChange* change : {&*flow->device.battery, &std::get<Battery>(flow->steps[0].command).change}) {
            if (c.fixed) {
                EXPECT_EQ(change->kind, *c.fixed);
            } else {
                EXPECT_EQ(change->kind, BatteryChange::Kind::model);
                EXPECT_EQ(change->model, *c.model);
            }
        }
    }
    // The table above compares kinds only; from here on the values themselves are checked, first
    // those of a fixed charge and then those of a replay.
    const auto flow = FlowFile::read(write("battery.yaml", "steps:\n  - battery: {current: 57, max: 100, status: Full}\n"));
    const BatteryChange& change = std::get<Battery>(flow->steps[0].command).change;
    EXPECT_EQ(change.current, 57);
    EXPECT_EQ(change.maximum, 100);
    EXPECT_EQ(change.status, BatteryStatus::full);
    // The name has to be one of the recordings on offer, since an unknown name is refused on
    // reading, as the table of faults below shows.
    const auto replay = FlowFile::read(write("replay.yaml", "steps:\n  - battery: {replay: working-day.dat, from: 1700000000}\n"));
    const BatteryChange& run = std::get<Battery>(replay->steps[0].command).change;
    EXPECT_EQ(run.recording, "working-day.dat");
    EXPECT_EQ(run.from, 1700000000);
}

// A wrong value is reported where the value begins, and an unknown or repeated key where the key
// begins. In "  - tapOn: {text: A, index: -1}" the key index starts in column 22 and its value in
// column 29, so the error says 2:29, while an unknown key in the same spot gives 2:22. A command
// that lacks its value is reported at the command itself, in column 5.
TEST_F(FlowFileTest, EveryFaultIsReportedAtItsLineAndColumn) {
    struct Case {
        std::string text;
        // The beginning of the message, so that a case may stop before a long list of choices.
        // Messages that start with "battery: " carry the reason given by the battery's own reader,
        // placed at the opening brace of the body.
        std::string error;
    };
    const std::vector<Case> cases{
        // The file as a whole.
        {"", "1:1: a flow is a mapping with steps, or a list of steps; this file holds nothing"},
        {"just words\n", "1:1: a flow is a mapping with steps, or a list of steps; this file holds one value"},
        {"name: x\n", "1:1: the flow has no steps"},
        {"steps: [home]\n---\nsteps: [home]\n", "2:1: a flow file holds one YAML document"},
        // yaml-cpp 0.7's YAML::LoadAll never ends on this stream (found by the fuzzer).
        {"\n,A: ", "1:1: a flow is a mapping with steps, or a list of steps; this file holds nothing"},
        {"name: x\nsteps: [home]\ncolour: red\n", "3:1: unknown key \"colour\"; a flow has name, device and steps"},
        {"steps: home\n", "1:8: steps is a list of steps"},
        {"steps:\n  - tapOn: [Settings\n", "3:1: end of sequence flow not found"},
        {"steps:\n\t- home\n", "2:2: illegal block entry"},
        // Steps.
        {"steps:\n  - home\n  - tapOnn: Settings\n",
         "3:5: unknown command \"tapOnn\"; the commands are tapOn, drag, home, rotate, respring, battery, clock, defaults, "
         "lock, assertVisible, assertNotVisible, assertForeground, assertSetting, assertBar, assertScreenshot, runFlow, "
         "repeat, takeScreenshot, startRecording, stopRecording, open, tap, toggle, choose, step, pick, wheel, "
         "slider, scrollTo, back"},
        {"steps:\n  - shot: a.png\n", "2:5: unknown command \"shot\""},
        {"steps:\n  - tapOn: Done\n    index: 1\n", "2:5: a step names one command, this one names 2 (tapOn, index)"},
        {"steps:\n  - [home]\n", "2:5: a step is a command alone"},
        {"steps:\n  - tapOn\n", "2:5: tapOn needs a value"},
        {"steps:\n  - tapOn: {text: A, id: b}\n", "2:12: tapOn takes TEXT, {text: TEXT, index: N}, {id: ID}"},
        {"steps:\n  - tapOn: {index: 2, id: b}\n", "2:20: index goes with text"},
        {"steps:\n  - tapOn: {text: A, index: -1}\n", "2:29: index takes a whole number from 0"},
        {"steps:\n  - tapOn: {text: A, size: 2}\n", "2:22: unknown key \"size\""},
        {"steps:\n  - tapOn: {text: A, text: B}\n", "2:22: the key \"text\" is given twice"},
        {"steps:\n  - tapOn: {point: [1]}\n", "2:20: point takes [X, Y] in screen points"},
        {"steps:\n  - tapOn: {point: [1, x]}\n", "2:24: point takes [X, Y] in screen points; \"x\" is not a number"},
        {"steps:\n  - tapOn: {text: A, timeout: -1}\n", "2:31: timeout takes real seconds, up to 3600"},
        {"steps:\n  - drag: {from: [0, 0]}\n", "2:11: drag takes {from: [X, Y], to: [X, Y], steps: N}"},
        {"steps:\n  - drag: {from: [0, 0], to: [1, 1], steps: 0}\n", "2:45: steps takes a whole number from 1 to 1000"},
        {"steps:\n  - home: now\n", "2:11: home takes no value"},
        {"steps:\n  - rotate: sideways\n", "2:13: rotate takes landscape or portrait"},
        {"steps:\n  - toggle: [a, b]\n", "2:13: usage: toggle KEY"},
        {"steps:\n  - toggle\n", "2:5: usage: toggle KEY"},
        {"steps:\n  - step: {height: up}\n", "2:11: usage: step ID +|-"},
        {"steps:\n  - pick: green\n", "2:11: not an ARGB colour 0xAARRGGBB: \"green\""},
        {"steps:\n  - back: twice\n", "2:11: usage: back"},
        {"steps:\n  - clock: {advance: 0}\n", "2:22: advance takes seconds, up to a week"},
        {"steps:\n  - clock: {advance: 1, rate: real}\n", "2:12: clock takes {advance: SECONDS} or {rate:"},
        {"steps:\n  - clock: {rate: 7200x}\n", "2:19: rate takes manual, real or a rate from 1x to 3600x"},
        {"steps:\n  - defaults: {write: {enabled: maybe}}\n", "2:33: enabled takes true or false, not \"maybe\""},
        {"steps:\n  - defaults: {write: {vertPos: 1.5}}\n", "2:33: vertPos takes a whole number, not \"1.5\""},
        {"steps:\n  - defaults: {write: {barHeight: [1]}}\n", "2:35: a setting's value is a single value"},
        {"steps:\n  - defaults: {delete: ''}\n", "2:24: delete takes a key"},
        {"steps:\n  - battery\n", "2:5: battery needs a value"},
        {"steps:\n  - battery: {current: 50}\n", "2:14: battery: the battery has no \"max\""},
        {"steps:\n  - battery: {current: -1, max: 100}\n", "2:14: battery: \"current\" takes a whole number from 0 to"},
        {"steps:\n  - battery: {current: 5, max: 9, status: Melting}\n", "2:14: battery: \"status\" takes one of"},
        {"steps:\n  - battery: {discharge: fast}\n", "2:14: battery: \"discharge\" is not a finite number"},
        {"steps:\n  - battery: {hold: true, charge: 5}\n", "2:14: battery: give one of {\"discharge\": N}"},
        {"steps:\n  - battery: {none: yes}\n", "2:14: battery: \"none\" takes only true"},
        {"steps:\n  - battery: {replay: /etc/passwd}\n", "2:14: battery: no recording named \"/etc/passwd\" is offered"},
        {"steps:\n  - battery: {voltage: 3.7}\n", "2:14: battery: the battery has an unknown field \"voltage\""},
        {"steps:\n  - battery: {current: [1], max: 2}\n", "2:24: battery takes {current, max, status}"},
        {"device: {battery: {charge: 5, discharge: 5}}\nsteps: [home]\n", "1:19: battery: give one of"},
        {"steps:\n  - lock: forever\n", "2:11: lock takes the seconds the device sleeps, up to a week; \"forever\" is not a number"},
        {"steps:\n  - assertSetting: {}\n", "2:20: assertSetting takes {KEY: VALUE, ...}"},
        {"steps:\n  - assertBar: {process: SpringBoard}\n", "2:16: assertBar checks at least one of reading"},
        {"steps:\n  - assertBar: {shown: yes}\n", "2:24: shown takes true or false; \"yes\" is neither true nor false"},
        {"steps:\n  - assertScreenshot: {name: a, region: top}\n", "2:41: region takes statusBar, screen or"},
        {"steps:\n  - assertScreenshot: {name: a, region: [0, 0, 0, 1]}\n", "2:41: a region has a width and a height"},
        {"steps:\n  - takeScreenshot: ../escape\n", "2:21: takeScreenshot takes a NAME for its file"},
        {"steps:\n  - takeScreenshot: .hidden\n", "2:21: takeScreenshot takes a NAME for its file"},
        {"steps:\n  - runFlow: /etc/flow.yaml\n", "2:14: runFlow takes the path of a flow file, relative to this one, not "
                                                   "an absolute path"},
        {"steps:\n  - repeat: {times: 0, steps: [home]}\n", "2:21: times takes a whole number from 1 to 10000"},
        {"steps:\n  - repeat: {times: 2, steps: [fly]}\n", "2:32: unknown command \"fly\""},
        // The device block.
        {"device: {model: tiny}\nsteps: [home]\n", "1:17: model takes small or large, not \"tiny\""},
        {"device: {colour: red}\nsteps: [home]\n", "1:10: unknown key \"colour\"; device takes model, battery, defaults, clock and time"},
        {"device: {time: 2026-02-30T09:41}\nsteps: [home]\n", "1:16: time takes a date and time of day"},
        {"device: {time: 2026-06-01T25:00}\nsteps: [home]\n", "1:16: time takes a date and time of day"},
        {"device: {time: 2026-06-01T09:41+25:00}\nsteps: [home]\n", "1:16: time takes a date and time of day"},
        {"device: {clock: slow}\nsteps: [home]\n", "1:17: clock takes manual, real or a rate from 1x to 3600x"},
        {"device: {defaults: {useGradient: 1}}\nsteps: [home]\n", "1:34: useGradient takes true or false, not \"1\""},
    };
    for (const auto& c : cases) {
        // Adds the YAML text to a failure in this round, since the line number alone would not
        // tell which case it was.
        SCOPED_TRACE(c.text);
        const std::string error = errorOf(c.text);
        EXPECT_TRUE(error.starts_with(c.error)) << error;
    }
}

TEST_F(FlowFileTest, TheFlowsThatAFlowRunsAreReadFirstAndOnce) {
    write("shared/open-quorvel.yaml", "- tapOn: Settings\n- tapOn: Quorvel\n");
    // Both paths are relative to shared/, where this file lies, and not to the folder of
    // main.yaml. The second spelling differs only by "./", so the two have to be recognised as one
    // file.
    write("shared/twice.yaml", "steps:\n  - runFlow: open-quorvel.yaml\n  - runFlow: ./open-quorvel.yaml\n");
    const auto flow = FlowFile::read(write("main.yaml", "steps:\n  - runFlow: shared/twice.yaml\n  - home\n"));
    ASSERT_EQ(flow->steps.size(), 2u);
    // The flow to be run already hangs on its command after reading, before a step has run.
    const auto& twice = std::get<RunFlow>(flow->steps[0].command).flow;
    ASSERT_EQ(twice->steps.size(), 2u);
    // Paths are the running file's own; one file, however named, is read once.
    const auto& first = std::get<RunFlow>(twice->steps[0].command).flow;
    // This compares the pointers and not the contents: both commands have to share one flow
    // object.
    EXPECT_EQ(first, std::get<RunFlow>(twice->steps[1].command).flow);
    EXPECT_EQ(first->file, fs::weakly_canonical(folder.root() / "shared/open-quorvel.yaml"));
    ASSERT_EQ(first->steps.size(), 2u);
    // The file is a bare list without a steps key, and its lines are counted from its own
    // beginning, not from that of the file that runs it.
    EXPECT_EQ(first->steps[1].place.line, 2);
}

TEST_F(FlowFileTest, ARunFlowThatCannotBeReadFailsTheFlowBeforeItRuns) {
    write("missing.yaml", "steps:\n  - home\n  - runFlow: nowhere.yaml\n");
    write("a.yaml", "steps:\n  - runFlow: b.yaml\n");
    // Together with a.yaml this closes a circle, which a reader that simply followed each runFlow
    // would go round without end.
    write("b.yaml", "- home\n- runFlow: a.yaml\n");
    write("self.yaml", "- runFlow: self.yaml\n");
    write("broken.yaml", "- home\n- tapOn: {text: A\n");
    write("device.yaml", "device: {model: large}\nsteps: [home]\n");
    // Writing a file below it makes folder.yaml a folder, so the path exists but cannot be read as
    // a flow.
    write("folder.yaml/inside", "");
    struct Case {
        std::string runs;
        // The file the error has to name, which is the one holding the fault and often not the one
        // main.yaml runs. The circle begun at a.yaml is found in b.yaml, at the path that leads
        // back.
        std::string file;
        std::string error;
    };
    // The circles are spelt from the first file that belongs to them, so main.yaml, which only
    // leads there, is left out. The folder is reported at the path in main.yaml: "- runFlow: "
    // takes 11 characters, so the path starts in column 12.
    const std::vector<Case> cases{
        {"missing.yaml", "missing.yaml", ":3:14: cannot open "},
        {"a.yaml", "b.yaml", ":2:12: runFlow makes a cycle: a.yaml → b.yaml → a.yaml"},
        {"self.yaml", "self.yaml", ":1:12: runFlow makes a cycle: self.yaml → self.yaml"},
        {"broken.yaml", "broken.yaml", ":3:1: end of map flow not found"},
        {"device.yaml", "device.yaml", ":1:1: a flow that runFlow runs has no device of its own"},
        {"folder.yaml", "main.yaml", ":1:12: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runs);
        const fs::path main = write("main.yaml", "- runFlow: " + c.runs + "\n");
        try {
            FlowFile::read(main);
            // This records a failure without throwing, so the handler below does not see it and
            // the loop goes on to the next case.
            ADD_FAILURE() << "read";
        } catch (const FlowFile::Error& e) {
            const std::string expected = fs::weakly_canonical(folder.root() / c.file).string() + c.error;
            EXPECT_TRUE(std::string(e.what()).starts_with(expected)) << e.what();
        }
    }
}

TEST_F(FlowFileTest, FilesBeyondTheLimitsAreRefusedWithoutExhaustingTheReader) {
    struct Case {
        std::string name;
        std::string text;
        std::string error;
    };
    // Each alias repeats the list before it tenfold: nine levels stand for a
    // billion steps in a few kilobytes.
    std::string aliases = "steps:\n  - repeat: {times: 1, steps: &a0 [home, home, home, home, home, home, home, home, home, home]}\n";
    // List a0 holds ten steps, a1 ten repeats of a0 and so 100, and a8 reaches 10 to the power of
    // 9. The text itself grows by only one line a level, so a limit on the file's size would not
    // stop it.
    for (int i = 1; i < 9; ++i) {
        const std::string prior = "*a" + std::to_string(i - 1);
        aliases += "  - repeat: {times: 1, steps: &a" + std::to_string(i) + " [";
        // Each entry wraps the alias in a repeat of its own, because a step has to be a command
        // and cannot be a list.
        for (int k = 0; k < 10; ++k) aliases += (k ? ", " : "") + std::string("{repeat: {times: 1, steps: ") + prior + "}}";
        aliases += "]}\n";
    }
    // The first file goes 14 bytes over the size limit with nothing but spaces as filling. In the
    // last one "steps: " takes 7 characters and the brackets 10000, so column 10008 is the place
    // right behind the last bracket.
    const std::vector<Case> cases{
        {"large.yaml", "steps:\n" + std::string(FlowFile::largestFile, ' ') + "- home\n", "is larger than 256 KiB"},
        {"aliases.yaml", aliases, "the flow stands for more than 100000 YAML nodes"},
        {"deep.yaml", "steps: " + std::string(5000, '[') + std::string(5000, ']') + "\n", ":1:10008: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Running out of stack or memory here would end the whole test program, so arriving in
            // the handler is already part of what is checked.
            FlowFile::read(write(c.name, c.text));
            ADD_FAILURE() << "read";
        } catch (const FlowFile::Error& e) {
            // Looked for anywhere in the text, since two cases give words of the message and the
            // third gives only a position.
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
