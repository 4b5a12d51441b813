// Ends every process named SpringBoard on the machine, so it runs alone.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PageFixture.h"

namespace {

using RespringTest = PageFixture;

TEST_F(RespringTest, RespringEndsTheRunningHomeScreen) {
    const auto springBoard = device.root() / "SpringBoard";
    std::filesystem::copy_file("/bin/sleep", springBoard);
    pid_t pid = fork();
    if (pid == 0) {
        execl(springBoard.c_str(), "SpringBoard", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    usleep(200 * 1000);  // let it start under its name
    auto page = openPage("QuorvelListController");
    objc_msgSend<void>(page.get(), "respring");
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

}  // namespace
