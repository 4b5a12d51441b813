// The device's own killall, as `init` installs it: it ends the named processes
// of its device, never one of another device or of the machine.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "Device.h"
#include "support/Command.h"
#include "support/NamedProcess.h"
#include "support/TemporaryDevice.h"

namespace {

namespace fs = std::filesystem;

// Runs the killall found in an initialized device's folder against real child processes and looks
// at which of them are still alive afterwards. A test starts NamedProcess children with a process
// name and a device root, waits until the name is in place, runs the command to its end, then
// reads a child's wait status or asks whether it is running. Two initialized devices and one plain
// folder supply processes inside and outside the command's reach. The folders are members of the
// fixture, so they outlive the children, which are locals of the test bodies.
class KillallTest : public ::testing::Test {
protected:
    // The third folder, machine, is not initialized, so what lies in it belongs to no device.
    void SetUp() override {
        Device::initialize(device.root());
        Device::initialize(otherDevice.root());
    }

    // Runs the copy inside the first device by its full path, so {"-9", "SpringBoard"} becomes
    // that path followed by the two arguments.
    CommandResult killall(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), (device.root() / Device::killallPath).string());
        return runCommand(arguments);
    }

    TemporaryDevice device, otherDevice, machine;
};

TEST_F(KillallTest, EndsTheNamedProcessesOfItsDeviceOnly) {
    NamedProcess springBoard(device.root() / "a", "SpringBoard", device.root());
    NamedProcess sameDeviceOtherName(device.root() / "b", "Preferences", device.root());
    // The same folder named another way is the same device.
    NamedProcess throughALink(device.root() / "c", "SpringBoard", device.root() / "usr/..");
    NamedProcess otherDevicesSpringBoard(otherDevice.root() / "a", "SpringBoard", otherDevice.root());
    NamedProcess machinesSpringBoard(machine.root() / "a", "SpringBoard", "");
    // Before a child carries its name killall could not match it, and its survival would then
    // prove nothing.
    for (auto* process : {&springBoard, &sameDeviceOtherName, &throughALink, &otherDevicesSpringBoard,
                          &machinesSpringBoard})
        ASSERT_TRUE(process->waitForName());

    const auto result = killall({"SpringBoard"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    for (auto* process : {&springBoard, &throughALink}) {
        // The wait status tells which signal ended the child, not just that it is gone.
        const auto status = process->waitForEnd();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "TERM unless told otherwise";
    }
    // The first of these differs from a target in its name only, the second in its device, and the
    // third has an empty device root, so each one guards a different part of the match.
    EXPECT_TRUE(sameDeviceOtherName.running());
    EXPECT_TRUE(otherDevicesSpringBoard.running());
    EXPECT_TRUE(machinesSpringBoard.running());
}

TEST_F(KillallTest, ReportsANameWithoutAProcessAsTheUsualToolDoes) {
    NamedProcess otherDevicesSpringBoard(otherDevice.root() / "a", "SpringBoard", otherDevice.root());
    ASSERT_TRUE(otherDevicesSpringBoard.waitForName());
    // A process cannot catch or ignore signal 9, so the other device's process would surely end if
    // the command reached it.
    const auto result = killall({"-9", "SpringBoard"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "SpringBoard: no process found\n");
    EXPECT_TRUE(otherDevicesSpringBoard.running());
}

TEST_F(KillallTest, TakesTheSignalAsNumberOrNameAndRefusesOthers) {
    struct Case {
        // A list, since "-s HUP" reaches the command as two separate arguments.
        std::vector<std::string> signal;
        int expected;
    };
    const Case cases[] = {{{"-9"}, SIGKILL}, {{"-KILL"}, SIGKILL}, {{"-SIGUSR1"}, SIGUSR1}, {{"-s", "HUP"}, SIGHUP}};
    int round = 0;
    for (const Case& c : cases) {
        // The process of the round before has been ended, so each round starts a new one in a
        // folder of its own: 0, 1, 2, 3.
        NamedProcess springBoard(device.root() / std::to_string(round++), "SpringBoard", device.root());
        ASSERT_TRUE(springBoard.waitForName());
        auto arguments = c.signal;
        arguments.push_back("SpringBoard");
        const auto result = killall(arguments);
        EXPECT_EQ(result.exitCode, 0) << c.signal[0] << ": " << result.err;
        const auto status = springBoard.waitForEnd();
        ASSERT_TRUE(status.has_value()) << c.signal[0];
        EXPECT_EQ(WTERMSIG(*status), c.expected) << c.signal[0];
    }
    EXPECT_EQ(killall({"-NOSUCH", "SpringBoard"}).exitCode, 1);
    EXPECT_EQ(killall({"-9"}).exitCode, 1) << "no name";
}

TEST_F(KillallTest, ACopyOutsideAnyDeviceEndsNothing) {
    // The process names the same folder as its device root that the loose copy lies in, so the two
    // agree on the folder and differ from the other tests in that it was not initialized.
    NamedProcess springBoard(machine.root() / "a", "SpringBoard", machine.root());
    ASSERT_TRUE(springBoard.waitForName());
    const fs::path loose = machine.root() / "usr/bin/killall";
    fs::create_directories(loose.parent_path());
    fs::copy_file(device.root() / Device::killallPath, loose);
    const auto result = runCommand({loose.string(), "-9", "SpringBoard"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("no simulated device"), std::string::npos) << result.err;
    EXPECT_TRUE(springBoard.running());
}

TEST_F(KillallTest, TheOneShotSettingsAppsRespringEndsItsDevicesHomeScreenOnly) {
    NamedProcess springBoard(device.root() / "a", "SpringBoard", device.root());
    NamedProcess otherDevicesSpringBoard(otherDevice.root() / "a", "SpringBoard", otherDevice.root());
    ASSERT_TRUE(springBoard.waitForName());
    ASSERT_TRUE(otherDevicesSpringBoard.waitForName());
    // One run of the program takes two steps in a row: open the Quorvel page, then tap respring.
    const auto result = runCommand({QUORVEL_SIM, "settings", "--device", device.root().string(), "open", "Quorvel",
                                    "tap", "respring"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto status = springBoard.waitForEnd();
    ASSERT_TRUE(status.has_value());
    // The respring sends KILL, where killall without a signal argument sends TERM.
    EXPECT_EQ(WTERMSIG(*status), SIGKILL);
    EXPECT_TRUE(otherDevicesSpringBoard.running());
}

}  // namespace
