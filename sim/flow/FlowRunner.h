#pragma once
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Flow.h"
#include "FlowDevice.h"

// What became of one step of a flow.
struct FlowStepResult {
    enum class Outcome {
        passed,
        failed,
        entered,  // a runFlow or a round of a repeat: its steps follow, one level deeper
    };
    // Where the step is written; none for what is no step (the device's start).
    std::optional<FlowPlace> place;
    int depth = 0;  // 0 for the flow's own steps
    Outcome outcome = Outcome::passed;
    double seconds = 0;  // real time the step took
    std::string label;   // what the output shows: the step as written, or "repeat 2 of 3"
    // A failure's reason: what was expected and what was seen. A passed
    // step's remark (a golden written, a colour with too few digits).
    std::string detail;
    std::vector<std::filesystem::path> attachments;  // pictures, view trees, recordings it left

    // The step as the output shows it, a line for itself and one for its detail:
    //   ok     0.41 s  tapOn: Settings
    //   FAIL   5.00 s  assertBar: {reading: 0.57}   (flows/bar.yaml:14)
    //                    reading: expected 0.57 ± 0.0005, seen 0.5
    // and each level deeper two spaces further in.
    std::string text() const;

    // What stood before the first step and failed, e.g. "the device starts".
    static FlowStepResult failedBefore(std::string label, std::string reason);
};

// What became of a flow.
struct FlowResult {
    bool passed = false;
    double seconds = 0;
    std::vector<FlowStepResult> steps;   // in the order they ran
    std::optional<FlowStepResult> failure;  // the step that failed
    std::vector<std::filesystem::path> attachments;  // every file the flow left, in order
};

// Runs a flow's steps, in order, on a live device, until one fails. Actions
// act through the device as a finger or a script would; checks are retried,
// each time the device tells of an event, until they hold or their timeout
// runs out. After each action it waits until the screen shows what the
// action led to (the application in front has drawn), so that a picture
// never depends on when it was taken. When a step fails, the screen and the
// view tree of the application in front are kept beside the flow's pictures.
class FlowRunner {
public:
    struct Options {
        // Where the flow's pictures, recordings and failure views go: made when needed.
        std::filesystem::path artifacts;
        // Where a screenshot that does not match its golden leaves the picture
        // it saw and a difference picture.
        std::filesystem::path mismatches;
        // Goldens are written anew rather than compared.
        bool updateGoldens = false;
        // Set from another thread (an interrupt), it ends the run at the next
        // step or wait, as a failure.
        const std::atomic<bool>* cancelled = nullptr;
    };

    // `onStep` is told of each step as it ends (and of a runFlow or a round
    // of a repeat as it is entered), on the runner's thread.
    FlowRunner(FlowDevice& device, Options options, std::function<void(const FlowStepResult&)> onStep = {});

    // Runs the flow from its first step; the device is the one it starts on.
    FlowResult run(const Flow& flow);

private:
    struct StepFailure {
        std::string reason;
    };
    // What a check found wrong; nothing when it holds.
    using Check = std::function<std::optional<std::string>()>;

    bool runSteps(const std::vector<FlowStep>& steps, int depth);
    bool runStep(const FlowStep& step, int depth);
    void report(FlowStepResult result);
    // Carries out the step; StepFailure when it did not do what it says, a
    // note for the output when it did with a remark.
    std::string perform(const FlowStep& step, FlowStepResult& result);

    // Retries the check until it holds or `seconds` ran out; StepFailure with
    // what it found wrong last.
    void retry(const Check& check, double seconds);
    // Waits until the screen shows the application in front's own picture; that picture.
    FlowDevice::Picture settle(double seconds);

    void tapText(const FlowStep& step, const FlowCommands::TapOnText& tap);
    void tapAt(double x, double y);
    void drag(const FlowCommands::Drag& drag);
    std::string playSettingsStep(const FlowStep& step, const SettingsStep& settingsStep);
    void respring(const FlowStep& step);
    std::optional<std::string> checkBar(const FlowCommands::AssertBar& check) const;
    std::optional<std::string> checkSettings(const FlowCommands::AssertSetting& check) const;
    std::string takeScreenshot(const std::string& name, FlowStepResult& result);
    std::string compareScreenshot(const FlowStep& step, const FlowCommands::AssertScreenshot& check,
                                  FlowStepResult& result);
    // The screen and the view tree at a failure, kept with the flow's pictures.
    void keepFailure(FlowStepResult& result);
    bool cancelled() const { return options_.cancelled && *options_.cancelled; }
    std::filesystem::path artifact(const std::string& file);

    FlowDevice& device_;
    Options options_;
    std::function<void(const FlowStepResult&)> onStep_;
    FlowResult result_;
    std::optional<std::string> recording_;
};
