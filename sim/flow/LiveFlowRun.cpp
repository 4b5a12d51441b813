/*
 * Carries a flow from a caller's thread to a worker thread and turns its progress into events on
 * the device's stream. Starting and stopping share a mutex, while two atomics pass state between
 * the threads: one says that a flow is under way, the other asks the runner to end. The worker
 * posts a start event, one event per reported step, and an end event, also when an exception cut
 * the run short.
 */
#include "LiveFlowRun.h"

#include "DeviceEvent.h"
#include "FlowDevice.h"
#include "LiveDevice.h"

namespace fs = std::filesystem;

namespace {

const char* outcomeName(FlowStepResult::Outcome outcome) {
    switch (outcome) {
    case FlowStepResult::Outcome::passed: return "passed";
    case FlowStepResult::Outcome::failed: return "failed";
    case FlowStepResult::Outcome::entered: return "entered";
    }
    return "failed";
}

FlowEvent::Step stepOf(const FlowStepResult& step) {
    return {.label = step.label,
            .outcome = outcomeName(step.outcome),
            .seconds = step.seconds,
            .detail = step.detail,
            .line = step.place ? int(step.place->line) : 0,
            .depth = int(step.depth)};
}

}  // namespace

LiveFlowRun::LiveFlowRun(LiveDevice& device, fs::path artifacts) : device_(device), artifacts_(std::move(artifacts)) {}

// A std::thread destroyed while joinable ends the program, so the worker is joined first.
LiveFlowRun::~LiveFlowRun() { stop(); }

void LiveFlowRun::start(std::shared_ptr<const Flow> flow) {
    std::lock_guard lock(mutex_);
    if (running_) throw Busy("a flow runs already: wait for it to end");
    // Assigning to a joinable std::thread would end the program, so a finished one must still be
    // joined.
    if (thread_.joinable()) thread_.join();  // the last one, ended
    running_ = true;
    // Cleared only after the join, as an earlier stop leaves it set and the new flow would end at
    // once.
    cancelled_ = false;
    // The lambda owns a share of the flow, which keeps it alive until the worker is done.
    thread_ = std::thread([this, flow = std::move(flow)] {
        run(*flow);
        running_ = false;
    });
}

// Holds the mutex while joining, so a start made meanwhile waits for the old flow to end. It must
// not be called on the worker thread, which cannot join itself.
void LiveFlowRun::stop() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (thread_.joinable()) thread_.join();
}

void LiveFlowRun::run(const Flow& flow) {
    const std::string name = flow.name;
    device_.events().post(FlowEvent{.flow = name, .phase = FlowEvent::Phase::started, .steps = flow.steps.size()});
    auto tellStep = [&](const FlowStepResult& step) {
        device_.events().post(FlowEvent{.flow = name, .phase = FlowEvent::Phase::step, .step = stepOf(step)});
    };
    FlowResult result;
    try {
        // Inside the try, so that a device that cannot be set up is told as a failed step.
        auto device = FlowDevice::running(device_, device_.folder());
        // Both folders are the same: flows/bar.yaml puts its pictures and its mismatches in
        // `artifacts_`/bar. The false means goldens are compared, not rewritten.
        FlowRunner::Options options{artifacts_ / flow.file.stem(), artifacts_ / flow.file.stem(), false, &cancelled_};
        result = FlowRunner(*device, options, tellStep).run(flow);
    } catch (const std::exception& e) {
        tellStep(FlowStepResult::failedBefore("the flow starts", e.what()));
        result.passed = false;
    }
    device_.events().post(
        FlowEvent{.flow = name, .phase = FlowEvent::Phase::ended, .passed = result.passed, .seconds = result.seconds});
}
