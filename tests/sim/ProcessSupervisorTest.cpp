// The home screen as a real process named SpringBoard under its supervisor: a
// "killall -9 SpringBoard" ends it, the supervisor starts a new one, and the new
// one reads the settings afresh. killall reaches every SpringBoard on the
// machine, so these tests run alone (RUN_SERIAL).

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include "Device.h"
#include "QuorvelSettingsFile.h"
#include "SpringBoardSupervisor.h"
#include "support/Command.h"
#include "support/PngImage.h"
#include "support/TemporaryDevice.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* statusBarImage = "/var/mobile/Media/statusbar.png";

std::string processName(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Whether any pixel of the image's column at x differs from black.
bool columnShowsSomething(const PngImage& image, int x) {
    for (int y = 0; y < image.height(); ++y)
        if (!near(image.at(x, y), blackPixel, 8)) return true;
    return false;
}

class SpringBoardTest : public ::testing::Test {
protected:
    void SetUp() override { Device::initialize(folder.root()); }

    bool waitForStatusBar() const {
        for (auto waited = 0ms; waited < 20s; waited += 50ms) {
            if (folder.exists(statusBarImage)) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    TemporaryDevice folder;
};

TEST_F(SpringBoardTest, KillallEndsSpringBoardAndTheSupervisorStartsANewOneThatReadsTheSettings) {
    SpringBoardSupervisor supervisor(SPRINGBOARD, folder.root());
    supervisor.start();
    ASSERT_TRUE(waitForStatusBar());
    const pid_t first = supervisor.pid();
    ASSERT_GT(first, 0);
    EXPECT_EQ(processName(first), "SpringBoard");
    {
        PngImage before(folder.path(statusBarImage));
        ASSERT_TRUE(before.valid());
        EXPECT_EQ(before.width(), 640);
        EXPECT_EQ(before.height(), 40);
        // Quorvel is off on a fresh device: nothing but black between the status bar's items.
        EXPECT_FALSE(columnShowsSomething(before, 200));
    }

    folder.write(QuorvelSettingsFile::path,
                 "<plist version=\"1.0\"><dict><key>enabled</key><true/></dict></plist>");
    fs::remove(folder.path(statusBarImage));
    auto killall = runCommand({"/usr/bin/killall", "-9", "SpringBoard"});
    ASSERT_EQ(killall.exitCode, 0) << killall.err;

    ASSERT_TRUE(supervisor.waitForLaunches(2, 20s));
    ASSERT_TRUE(waitForStatusBar());
    const pid_t second = supervisor.pid();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(processName(second), "SpringBoard");
    EXPECT_EQ(kill(first, 0), -1) << "the first SpringBoard still runs";
    EXPECT_EQ(errno, ESRCH);
    PngImage after(folder.path(statusBarImage));
    ASSERT_TRUE(after.valid());
    EXPECT_TRUE(columnShowsSomething(after, 200)) << "the new SpringBoard shows the bar now enabled";

    supervisor.stop();
    EXPECT_EQ(supervisor.pid(), 0);
    EXPECT_EQ(kill(second, 0), -1) << "stopping the supervisor ends its SpringBoard";
    EXPECT_EQ(supervisor.launches(), 2u);
}

TEST_F(SpringBoardTest, ASpringBoardThatCannotStartIsRetriedWithoutSpinning) {
    // No device at this folder: each SpringBoard exits at once.
    SpringBoardSupervisor supervisor(SPRINGBOARD, folder.root() / "missing");
    const auto start = std::chrono::steady_clock::now();
    supervisor.start();
    ASSERT_TRUE(supervisor.waitForLaunches(3, 10s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2 * SpringBoardSupervisor::restartDelay);
    supervisor.stop();
    const unsigned launches = supervisor.launches();
    std::this_thread::sleep_for(3 * SpringBoardSupervisor::restartDelay);
    EXPECT_EQ(supervisor.launches(), launches);
}

TEST_F(SpringBoardTest, AMissingExecutableCannotBeStarted) {
    SpringBoardSupervisor supervisor(folder.root() / "no-such-program", folder.root());
    EXPECT_THROW(supervisor.start(), Device::Error);
    EXPECT_EQ(supervisor.pid(), 0);
}

}  // namespace
