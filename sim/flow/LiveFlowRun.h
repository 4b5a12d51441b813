#pragma once
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "Flow.h"
#include "FlowRunner.h"

class LiveDevice;

// Runs flows on the device that runs (the page's), as it stands, one at a
// time, each on a thread of its own: the device block does not apply, as the
// device is not made afresh. It tells of the flow as "flow" events on the
// device's stream, as it goes:
//   {"flow": NAME, "event": "started", "steps": N}     N: the flow's own steps
//   {"flow": NAME, "event": "step", "step": {label, outcome: "passed" |
//        "failed" | "entered", seconds, detail, line, depth}}
//   {"flow": NAME, "event": "ended", "passed": true|false, "seconds": S}
// Its pictures and recordings go to `artifacts`/NAME, the flow's file name.
class LiveFlowRun {
public:
    // A flow runs already.
    struct Busy : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    LiveFlowRun(LiveDevice& device, std::filesystem::path artifacts);
    // Ends a flow that runs at its next step, and waits for it.
    ~LiveFlowRun();
    LiveFlowRun(const LiveFlowRun&) = delete;
    LiveFlowRun& operator=(const LiveFlowRun&) = delete;

    // Starts running the flow and returns; Busy when one runs.
    void start(std::shared_ptr<const Flow> flow);
    // Ends a flow that runs at its next step or wait, and waits for it.
    void stop();

private:
    void run(const Flow& flow);

    LiveDevice& device_;
    const std::filesystem::path artifacts_;
    std::mutex mutex_;  // one start or stop at a time
    std::atomic<bool> running_ = false, cancelled_ = false;
    std::thread thread_;
};
