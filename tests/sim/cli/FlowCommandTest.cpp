// The flow verb as a user runs it, in a child process: one line per step and
// a last line with the count, exit 0, 1 or 2; unreadable flows refused before
// anything runs; and a JUnit report that Python's own XML reader takes, as
// CI servers read it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "DeviceProcesses.h"
#include "support/Command.h"
#include "support/Eventually.h"
#include "support/TemporaryDevice.h"

namespace {

namespace fs = std::filesystem;

// Artifacts go to "out" inside the test's own folder, so a test can tell by that folder whether a
// flow ran at all.
class FlowCommandTest : public ::testing::Test {
protected:
    fs::path write(const std::string& name, const std::string& text) const {
        const fs::path file = folder.root() / name;
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before a child process reads it.
        std::ofstream(file) << text;
        return file;
    }

    CommandResult flow(std::vector<std::string> arguments) const {
        // Put in front of the test's own arguments, because the program and the verb have to come
        // first.
        arguments.insert(arguments.begin(), {QUORVEL_SIM, "flow", "--artifacts", (folder.root() / "out").string()});
        return runCommand(arguments);
    }

    TemporaryDevice folder;
};

// One flow that passes and one that fails in the same run, so that the lines, the count, the
// artifacts and the report are checked for both outcomes.
TEST_F(FlowCommandTest, FlowsRunAndReportAsCiServersReadThem) {
    // The angle brackets have to be escaped in the XML report and come back unchanged from the
    // reader below.
    const fs::path good = write("good.yaml", "name: The home screen <first>\nsteps:\n  - assertForeground: SpringBoard\n"
                                             "  - takeScreenshot: home\n");
    // This flow has no name, so the report calls it "bad" after its file. The short timeout keeps
    // the expected failure quick.
    const fs::path bad = write("bad.yaml", "steps:\n  - tapOn: {text: Nowhere, timeout: 0.2}\n");
    const fs::path report = folder.root() / "reports/flows.xml";
    fs::create_directories(report.parent_path());
    const auto result = flow({"--report", report.string(), good.string(), bad.string()});
    // Exit 1 means that a flow ran and failed; a flow that cannot be read gives 2.
    EXPECT_EQ(result.exitCode, 1) << result.err;
    // The time a step took varies from run to run, so the line is checked in two parts, one before
    // the time and one after it.
    EXPECT_NE(result.out.find("flow The home screen <first> (" + good.string() + ")\n  ok   "), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(" s  assertForeground: SpringBoard\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("  FAIL "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("tapOn: {text: Nowhere, timeout: 0.2}   (" + bad.string() + ":2:5)\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("no view of SpringBoard shows \"Nowhere\" on screen (it shows "), std::string::npos)
        << result.out;
    EXPECT_TRUE(result.out.ends_with("1 passed, 1 failed\n")) << result.out;
    EXPECT_EQ(result.err, "quorvel-sim flow: 1 of 2 flows failed\n");
    // Each flow's artifacts lie in a folder named after its file. The failed flow also leaves a
    // picture and the device's log, without having asked for them.
    EXPECT_TRUE(fs::is_regular_file(folder.root() / "out/good/home.png"));
    EXPECT_TRUE(fs::is_regular_file(folder.root() / "out/bad/failure.png"));
    EXPECT_TRUE(fs::is_regular_file(folder.root() / "out/bad/device.log"));

    // The script prints a line for each flow it finds, so its whole output can be compared,
    // failure message included.
    const auto read = runCommand({PYTHON, JUNIT_REPORT_CHECK, report.string()});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.out, "The home screen <first>: passed\n"
                        "bad: failed: line 2 of bad.yaml, tapOn: {text: Nowhere, timeout: 0.2}: no view of SpringBoard "
                        "shows \"Nowhere\" on screen (it shows \"Settings\", \"Clock\", \"Photos\", \"Camera\", \"Mail\", "
                        "\"Notes\", \"Maps\", \"Weather\", \"9:41\")\n");
}

TEST_F(FlowCommandTest, UnreadableFlowsAreRefusedBeforeAnythingRuns) {
    // A valid flow stands first on purpose: it must not run either, since all the files are read
    // before the first step.
    const fs::path good = write("good.yaml", "steps: [home]\n");
    const fs::path bad = write("bad.yaml", "steps:\n  - tapOn: Settings\n  - fly: away\n");
    const fs::path included = write("includes.yaml", "steps:\n  - runFlow: missing.yaml\n");
    const auto result = flow({good.string(), bad.string(), included.string()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "") << "nothing ran";
    // The position is that of the unknown command itself, in the third line of the file.
    EXPECT_TRUE(result.err.starts_with("quorvel-sim flow: " + bad.string() + ":3:5: unknown command \"fly\"; the "
                                       "commands are tapOn, drag, "))
        << result.err;
    // Column 14 is where the name of the included file starts, not the command. The leading line
    // break shows that this error follows the first, so one run reports both files.
    EXPECT_NE(result.err.find("\nquorvel-sim flow: " + included.string() + ":2:14: cannot open "), std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(folder.root() / "out")) << "no device started";

    EXPECT_EQ(flow({(folder.root() / "none.yaml").string()}).exitCode, 2);
    EXPECT_EQ(flow({}).exitCode, 2) << "no flow named";
}

// One setting comes from the flow's device header and the other from a step; both must still be in
// the named device after the verb has ended.
TEST_F(FlowCommandTest, ADeviceOfTheUsersCanBeNamed) {
    const fs::path device = folder.root() / "device";
    ASSERT_EQ(runCommand({QUORVEL_SIM, "init", "--device", device.string()}).exitCode, 0);
    const fs::path file = write("defaults.yaml", "device: {defaults: {barHeight: 4}}\n"
                                                 "steps:\n  - defaults: {write: {vertPos: 2}}\n");
    const auto result = flow({"--device", device.string(), file.string()});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const auto settings = runCommand({QUORVEL_SIM, "defaults", "--device", device.string(), "read"});
    EXPECT_EQ(settings.out, "{\n    barHeight = 4;\n    vertPos = 2;\n}\n") << "the user's device keeps what the flow did";
}

// Interrupted, the verb ends the flow that runs as a failure and every
// process its device started, removes the device's folder, and says so.
TEST_F(FlowCommandTest, AnInterruptEndsTheFlowAndEverythingItStarted) {
    const fs::path user = folder.root() / "device";
    ASSERT_EQ(runCommand({QUORVEL_SIM, "init", "--device", user.string()}).exitCode, 0);
    // The check waits far longer than the test does, so the signal comes before the "home" step
    // can run.
    const fs::path file = write("waits.yaml", "steps:\n  - assertVisible: {text: Never, timeout: 60}\n  - home\n");
    // Used as the child's TMPDIR, so that the fresh device's folder, whose name the test cannot
    // know, is found by looking in here.
    const fs::path temporary = folder.root() / "tmp";
    fs::create_directories(temporary);
    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "a fresh device" : "the user's device");
        const fs::path output = folder.root() / "output.txt";
        std::vector<std::string> arguments{QUORVEL_SIM, "flow", "--artifacts", (folder.root() / "out").string()};
        if (!fresh) arguments.insert(arguments.end(), {"--device", user.string()});
        arguments.push_back(file.string());
        // Started by hand instead of with runCommand, because the test needs the process id to
        // send the signal while the verb still runs.
        const pid_t pid = fork();
        if (pid == 0) {
            // Both streams share one descriptor's file and offset, so their lines stand in the
            // order written. Truncating drops the output of the round before.
            const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            setenv("TMPDIR", temporary.c_str(), 1);
            std::vector<char*> argv;
            // The pointers refer to the strings in the child's copy of the arguments, which stay
            // in place until execv replaces the process.
            for (auto& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only if execv fails. It leaves at once, so the child does not go on running
            // the parent's tests.
            _exit(127);
        }
        // The device runs, and the flow waits on its check.
        fs::path device = user;
        // Asked again until a process shows up: a fresh device's folder may not exist at first,
        // and the error code keeps its absence from throwing.
        ASSERT_TRUE(eventually([&] {
            if (fresh) {
                std::error_code error;
                for (const auto& entry : fs::directory_iterator(temporary, error)) device = entry.path();
            }
            return !DeviceProcesses::list(device).empty();
        })) << "no device process";
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        int status = 0;
        // Polled without blocking, so a verb that hangs fails the test here instead of holding it
        // up.
        ASSERT_TRUE(eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; })) << "the verb did not end";
        // A normal exit with 1, not a death by the signal: the verb has to catch SIGTERM to clean
        // up.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_TRUE(DeviceProcesses::list(device).empty()) << "a process of the device outlived the verb";
        EXPECT_EQ(fs::exists(device), !fresh) << "a fresh device's folder goes with it, the user's stays";
        std::ifstream in(output);
        const std::string printed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Whether it came while the device started or while the check waited.
        EXPECT_NE(printed.find("                   the run was ended"), std::string::npos) << printed;
        EXPECT_NE(printed.find("0 passed, 1 failed\nquorvel-sim flow: interrupted\n"), std::string::npos) << printed;
    }
}

}  // namespace
