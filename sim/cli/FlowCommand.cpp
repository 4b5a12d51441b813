/*
 * Runs a list of flow files one after another, each with its own device object and artifacts
 * folder, and sums them up on the terminal and in an optional JUnit report. run() parses all files
 * first, then builds the device, runs the steps and records the result flow by flow. A flow that
 * fails or throws does not stop the next one; an interrupt does. The atomic `interrupted` links
 * the signal thread, the loop and the runner. Failures become a CommandFailure only at the end,
 * after the totals and the report are out.
 */
#include "FlowCommand.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <set>
#include <thread>

#include "CommandFailure.h"
#include "FlowDevice.h"
#include "FlowFile.h"
#include "FlowRunner.h"
#include "JUnitReport.h"

namespace fs = std::filesystem;

namespace {

// Watches for SIGINT and SIGTERM on a thread of its own while flows run; each
// sets `interrupted`. The signals are blocked first, so every thread leaves
// them to it; the processes the device starts get them unblocked again.
class InterruptWatch {
public:
    // The mask is set before the thread starts because a new thread inherits it; sigtimedwait
    // needs the signals blocked to collect them. `interrupted` is held by reference and must
    // outlive this object.
    explicit InterruptWatch(std::atomic<bool>& interrupted) {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, &before_);
        thread_ = std::thread([this, &interrupted] {
            // A tenth of a second: sigtimedwait gives up after that with -1, and the loop looks at
            // done_ again. Without the timeout, the join in the destructor could wait for ever.
            const timespec poll{0, 100'000'000};
            while (!done_)
                if (sigtimedwait(&signals_, nullptr, &poll) > 0) interrupted = true;
        });
    }
    // The old mask returns only after the thread has ended, so the signals stay blocked as long as
    // it watches for them.
    ~InterruptWatch() {
        done_ = true;
        thread_.join();
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    sigset_t signals_{}, before_{};
    std::atomic<bool> done_ = false;
    std::thread thread_;
};

// A folder name for each flow: its file's name, made unique among the flows run.
std::string folderName(const fs::path& file, std::set<std::string>& taken) {
    const std::string stem = file.stem().string();
    std::string name = stem;
    for (int n = 2; !taken.insert(name).second; ++n) name = stem + "-" + std::to_string(n);
    return name;
}

}  // namespace

FlowCommand::FlowCommand(CLI::App& app)
    : Command(app, "flow", "run flow files on fresh devices: steps, checks, screenshots, a JUnit report") {
    command_->add_option("files", files_, "the flow files (YAML)")->required();
    command_->add_option("--report", report_, "write a JUnit XML report there");
    command_->add_option("--artifacts", artifacts_, "the folder for screenshots, recordings and failures")
        ->capture_default_str();
    command_->add_flag("--update-goldens", updateGoldens_, "write the goldens of assertScreenshot anew");
    command_->add_option("--device", deviceFolder_, "run on this device folder instead of a fresh one");
}

void FlowCommand::run(std::ostream& out, std::ostream& err) {
    // Every flow, and every flow it runs, is read before anything runs.
    std::vector<std::shared_ptr<const Flow>> flows;
    std::string unreadable;
    for (const auto& file : files_) {
        try {
            flows.push_back(FlowFile::read(file));
        } catch (const FlowFile::Error& e) {
            // Collects the errors of all files instead of stopping at the first. The first goes
            // without the "quorvel-sim flow: " prefix because the command line puts it before the
            // whole message.
            unreadable += (unreadable.empty() ? "" : "\nquorvel-sim flow: ") + std::string(e.what());
        }
    }
    if (!unreadable.empty()) throw CommandFailure(CommandFailure::usage, unreadable);

    // Declared before the watch, so it is destroyed after the watch has joined its thread.
    std::atomic<bool> interrupted = false;
    InterruptWatch watch(interrupted);
    JUnitReport report;
    std::set<std::string> folders;
    int passed = 0, failed = 0;
    for (const auto& flow : flows) {
        if (interrupted) break;
        const fs::path artifacts = fs::path(artifacts_) / folderName(flow->file, folders);
        // With the report at out/report.xml and the artifacts in flow-artifacts/login, mismatches
        // go to out/login.
        const fs::path mismatches = report_.empty() ? artifacts : fs::path(report_).parent_path() / artifacts.filename();
        fs::create_directories(artifacts);
        out << "flow " << flow->name << " (" << flow->file.string() << ")" << std::endl;

        // The flow's time takes in starting and ending its device.
        const auto start = std::chrono::steady_clock::now();
        FlowRunner::Options options{artifacts, mismatches, updateGoldens_, &interrupted};
        auto print = [&](const FlowStepResult& step) { out << "  " << step.text() << std::endl; };
        FlowResult result;
        const fs::path logFile = artifacts / "device.log";
        // If the file cannot be opened, the pointer is null and fclose is not called.
        std::unique_ptr<std::FILE, decltype(&std::fclose)> log(std::fopen(logFile.c_str(), "w"), std::fclose);
        try {
            std::unique_ptr<FlowDevice> device = deviceFolder_.empty()
                                                     ? FlowDevice::fresh(flow->device, log.get())
                                                     : FlowDevice::inFolder(deviceFolder_, flow->device, log.get());
            result = FlowRunner(*device, options, print).run(*flow);
        } catch (const std::exception& e) {
            // An exception is turned into a failed step, so it shows in the output and the report
            // like one. This `start` hides the time of the same name only within the catch block.
            const FlowStepResult start = FlowStepResult::failedBefore("the device starts", e.what());
            print(start);
            result.failure = start;
            result.steps.push_back(start);
        }
        // Closing flushes the log before it is attached. The device, which was given the file, has
        // already ended with the try block.
        log.reset();
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (fs::exists(logFile)) result.attachments.push_back(logFile);
        result.passed ? ++passed : ++failed;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.2f", result.seconds);
        out << (result.passed ? "passed" : "FAILED") << " in " << seconds << " s" << std::endl;
        report.add(*flow, result);
    }
    out << passed << " passed, " << failed << " failed" << std::endl;
    // Written before the failures below are thrown, so a failed or interrupted run still leaves
    // its report.
    if (!report_.empty()) {
        std::string error;
        if (!report.write(report_, &error)) throw CommandFailure(CommandFailure::refused, error);
    }
    if (interrupted) throw CommandFailure(CommandFailure::refused, "interrupted");
    // Reached only without an interrupt, so every flow has run and flows.size() is the right
    // total.
    if (failed > 0)
        throw CommandFailure(CommandFailure::refused,
                             std::to_string(failed) + " of " + std::to_string(flows.size()) + " flows failed");
}
