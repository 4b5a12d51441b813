// respring runs "killall -9 SpringBoard" as the Settings app does, with the
// device's usr/bin first on its PATH: the device's own killall ends this
// device's SpringBoard and no other, so the test runs beside any other.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include "PageFixture.h"
#include "support/NamedProcess.h"

namespace {

namespace fs = std::filesystem;

class RespringTest : public PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        for (const fs::path& root : {device.root(), otherDevice.root()}) {
            std::ofstream(root / ".simulated-device") << "simulated device\n";
            fs::create_directories(root / "usr/bin");
            fs::copy_file(KILLALL, root / "usr/bin/killall");
        }
        // As the device's processes run: its usr/bin first.
        const char* path = getenv("PATH");
        setenv("PATH", (device.root().string() + "/usr/bin:" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    }

    TemporaryDevice otherDevice;
};

TEST_F(RespringTest, RespringEndsThisDevicesHomeScreenOnly) {
    NamedProcess springBoard(device.root() / "Applications", "SpringBoard", device.root());
    NamedProcess otherSpringBoard(otherDevice.root() / "Applications", "SpringBoard", otherDevice.root());
    ASSERT_TRUE(springBoard.waitForName());
    ASSERT_TRUE(otherSpringBoard.waitForName());

    auto page = openPage("QuorvelListController");
    objc_msgSend<void>(page.get(), "respring");

    const auto status = springBoard.waitForEnd();
    ASSERT_TRUE(status.has_value()) << "this device's SpringBoard still runs";
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGKILL);
    EXPECT_TRUE(otherSpringBoard.running()) << "another device's SpringBoard was ended too";
}

}  // namespace
