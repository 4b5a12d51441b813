// The supervisor starts real processes under their program's name and keeps the
// home screen alive. Each test uses its own programs (copies of system tools
// under the names the supervisor gives them) and ends only what it started.

#include "ProcessSupervisor.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "support/Eventually.h"
#include "support/TemporaryDevice.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The kernel sets comm when the program is executed and keeps at most 15 characters of it.
// "SpringBoard" and "Preferences" have 11 each and compare whole; a longer name would come back
// cut. For a process that is gone the file does not open, and the result is an empty string.
std::string processName(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Signal 0 delivers nothing and only asks whether the process exists. The guard matters because
// kill(0, 0) would address the test's own process group and succeed. An ended child that nobody
// has waited for still exists, so a false result also means it was reaped.
bool running(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

// The name a started process runs under. Natively the spawn returns after the
// program is running; under qemu-user (see below) the child may still be the
// emulator's fork for a moment, so the name is awaited.
std::string nameOnceRunning(pid_t pid, const std::string& expected) {
    // A timeout is not reported here: the name is read once more, so the caller's comparison fails
    // showing the name actually found.
    eventually([&] { return processName(pid) == expected; }, 10s);
    return processName(pid);
}

// qemu-user runs posix_spawn's vfork as a fork: the parent goes on before the
// child has run its program, and never hears that the program could not run.
// The cross suites set this.
bool underEmulation() { return std::getenv("QUORVEL_UNDER_EMULATION") != nullptr; }

// Collects what the observer is told.
struct Recorder : ProcessSupervisor::Observer {
    void didStart(const std::string& name, pid_t pid, unsigned starts) override {
        std::lock_guard lock(mutex);
        events.push_back("started " + name + " " + std::to_string(starts));
    }
    void didEnd(const std::string& name, pid_t pid, int status,
                std::optional<std::chrono::milliseconds> restartIn) override {
        std::lock_guard lock(mutex);
        events.push_back("ended " + name);
        // Every end adds one entry, even without a delay, so delays()[i] belongs to the end
        // numbered i, counted from 0.
        restarts.push_back(restartIn);
    }
    // Returns a copy made under the lock, so the test can compare it while further events arrive.
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex);
        return events;
    }
    std::vector<std::optional<std::chrono::milliseconds>> delays() {
        std::lock_guard lock(mutex);
        return restarts;
    }
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<std::optional<std::chrono::milliseconds>> restarts;
};

class ProcessSupervisorTest : public ::testing::Test {
protected:
    // A copy of a system tool under the name the process shall have.
    fs::path program(const std::string& name, const fs::path& tool) {
        const fs::path copy = folder.root() / name;
        // copy_file keeps the tool's permissions, so the copy can be executed. It throws if the
        // target exists, so a test can use each name only once.
        fs::copy_file(tool, copy);
        return copy;
    }

    // GoogleTest builds a new fixture for each test, so several tests can each have their own
    // "SpringBoard". The folder outlives the supervisor, which is a local of the test body.
    TemporaryDevice folder;
};

TEST_F(ProcessSupervisorTest, AProgramKeptAliveIsStartedAgainWhenKilledAndStopEndsIt) {
    Recorder recorder;
    // Sleeping 60 s outlasts the test's own steps, so the ends seen here come from the kill and
    // from stop(). The recorder is declared first because the supervisor holds a pointer to it and
    // must be destroyed before it.
    ProcessSupervisor supervisor({{"SpringBoard", program("SpringBoard", "/bin/sleep"), true, {"60"}}}, {}, &recorder);
    const pid_t first = supervisor.start("SpringBoard");
    ASSERT_TRUE(running(first));
    EXPECT_EQ(nameOnceRunning(first, "SpringBoard"), "SpringBoard");
    EXPECT_EQ(supervisor.start("SpringBoard"), first) << "a running program is not started twice";

    ASSERT_EQ(kill(first, SIGKILL), 0);
    // The count includes the first start, so 2 means one restart. Asking for the pid before this
    // could still give the old process or none.
    ASSERT_TRUE(supervisor.waitForStarts("SpringBoard", 2, 20s));
    const pid_t second = supervisor.pid("SpringBoard");
    EXPECT_NE(second, first);
    EXPECT_TRUE(running(second));
    EXPECT_EQ(nameOnceRunning(second, "SpringBoard"), "SpringBoard");

    supervisor.stop();
    EXPECT_EQ(supervisor.pid("SpringBoard"), 0);
    EXPECT_FALSE(running(second)) << "stopping the supervisor ends its processes";
    EXPECT_EQ(supervisor.starts("SpringBoard"), 2u);
    EXPECT_EQ(recorder.seen(), (std::vector<std::string>{"started SpringBoard 1", "ended SpringBoard",
                                                         "started SpringBoard 2", "ended SpringBoard"}));
}

TEST_F(ProcessSupervisorTest, AProgramNotKeptAliveRunsUntilItEndsAndStartsAgainWhenAsked) {
    ProcessSupervisor supervisor({{"Preferences", program("Preferences", "/bin/sleep"), false, {"60"}}}, {});
    EXPECT_TRUE(supervisor.processes().empty()) << "nothing starts before it is asked for";
    const pid_t first = supervisor.start("Preferences");
    ASSERT_EQ(kill(first, SIGKILL), 0);
    // Running out of the 10 s is not an error here; the pid check after the pause catches it.
    for (auto waited = 0ms; supervisor.pid("Preferences") != 0 && waited < 10s; waited += 10ms)
        std::this_thread::sleep_for(10ms);
    // An unwanted restart needs time to show itself; without this pause the two checks below could
    // pass too early.
    std::this_thread::sleep_for(2 * ProcessSupervisor::firstRestartDelay);
    EXPECT_EQ(supervisor.pid("Preferences"), 0);
    EXPECT_EQ(supervisor.starts("Preferences"), 1u);

    const pid_t second = supervisor.start("Preferences");
    EXPECT_TRUE(running(second));
    const auto processes = supervisor.processes();
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_EQ(processes[0].pid, second);
    EXPECT_EQ(processes[0].starts, 2u);
}

TEST_F(ProcessSupervisorTest, AProcessGetsTheEnvironmentTheDescriptorsAndTheOutputOfItsLaunch) {
    struct Launcher : ProcessSupervisor::Observer {
        ProcessSupervisor::Launch willStart(const std::string&) override {
            int output[2], extra[2];
            EXPECT_EQ(pipe2(output, O_CLOEXEC), 0);
            EXPECT_EQ(pipe2(extra, O_CLOEXEC), 0);
            // The read end stays with the launcher, while the write end goes into the launch and
            // on to the child.
            outputEnd = FileDescriptor(output[0]);
            ProcessSupervisor::Launch launch;
            launch.output = FileDescriptor(output[1]);
            launch.descriptors.emplace_back(extra[1]);  // the child's 3
            close(extra[0]);
            return launch;
        }
        FileDescriptor outputEnd;
    } launcher;
    // readlink prints something like "pipe:[12345]", and cut keeps "pipe:" because the number
    // differs on each run. One extra descriptor was handed over, so 3 exists and 4 must not.
    const std::string script = "echo \"$DEVICE_ROOT $HOME\"; readlink /proc/self/fd/3 | cut -c1-5; "
                               "test -e /proc/self/fd/4 || echo 'no 4'; echo to-stderr >&2";
    ProcessSupervisor supervisor({{"Preferences", program("Preferences", "/bin/sh"), false, {"-c", script}}},
                                 {"DEVICE_ROOT=/device", "HOME=/elsewhere"}, &launcher);
    supervisor.start("Preferences");
    std::string output;
    char buffer[256];
    // read returns 0 only once every copy of the write end is closed, so this loop also waits for
    // the script to finish and for the supervisor to let go of its copy.
    for (ssize_t n; (n = read(launcher.outputEnd.get(), buffer, sizeof buffer)) > 0;) output.append(buffer, n);
    EXPECT_EQ(output, "/device /elsewhere\npipe:\nno 4\nto-stderr\n");
}

TEST_F(ProcessSupervisorTest, AProgramThatKeepsEndingAtOnceIsRestartedWithAGrowingDelay) {
    Recorder recorder;
    ProcessSupervisor supervisor({{"SpringBoard", program("SpringBoard", "/bin/false"), true, {}}}, {}, &recorder);
    supervisor.start("SpringBoard");
    // The watchdog: four starts take 0.5 + 1 + 2 s of waiting.
    ASSERT_TRUE(supervisor.waitForStarts("SpringBoard", 4, 30s));
    const auto delays = recorder.delays();
    // The fourth start follows three ends, but that run may already have ended too, hence at least
    // three and not exactly three.
    ASSERT_GE(delays.size(), 3u);
    EXPECT_EQ(delays[0], ProcessSupervisor::firstRestartDelay);
    EXPECT_EQ(delays[1], 2 * ProcessSupervisor::firstRestartDelay);
    EXPECT_EQ(delays[2], 4 * ProcessSupervisor::firstRestartDelay);
    EXPECT_GE(supervisor.processes()[0].quickEnds, 3u);

    // Stopping cuts the wait short, and nothing starts after.
    const auto stopping = std::chrono::steady_clock::now();
    supervisor.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, ProcessSupervisor::longestRestartDelay);
    const unsigned starts = supervisor.starts("SpringBoard");
    std::this_thread::sleep_for(2 * ProcessSupervisor::firstRestartDelay);
    EXPECT_EQ(supervisor.starts("SpringBoard"), starts);
}

TEST(ProcessSupervisorThrottleTest, TheDelayStartsOverAfterALongRunAndStopsGrowingAtTheLongest) {
    using P = ProcessSupervisor;
    EXPECT_EQ(P::restartDelay(0), 0ms) << "a process that ran a while starts again at once";
    EXPECT_EQ(P::restartDelay(6), P::longestRestartDelay);
    // Doubling 1000 times would overflow any integer type, so the limit has to hold however large
    // the count gets.
    EXPECT_EQ(P::restartDelay(1000), P::longestRestartDelay);
}

TEST_F(ProcessSupervisorTest, AMissingProgramOrAnUnknownNameCannotBeStarted) {
    if (underEmulation()) GTEST_SKIP() << "under qemu-user a program that cannot run is reported by its exit only";
    ProcessSupervisor supervisor({{"SpringBoard", folder.root() / "no-such-program", true, {}}}, {});
    EXPECT_THROW(supervisor.start("SpringBoard"), ProcessSupervisor::Error);
    // A failed start leaves no pid and is not counted, even though this program is marked to be
    // kept alive.
    EXPECT_EQ(supervisor.pid("SpringBoard"), 0);
    EXPECT_EQ(supervisor.starts("SpringBoard"), 0u);
    EXPECT_THROW(supervisor.start("Preferences"), ProcessSupervisor::Error);
}

}  // namespace
