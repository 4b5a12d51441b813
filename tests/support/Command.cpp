/*
 * Forks and executes a program, collecting standard output through a pipe and standard error
 * through a temporary file. The parent reads the pipe to its end before it waits for the child, so
 * a child with much output cannot block.
 */
#include "support/Command.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

}  // namespace

CommandResult runCommand(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    // Standard error goes to a file so a chatty child cannot block on a full pipe.
    std::string errPath = (std::filesystem::temp_directory_path() / "quorvel-stderr-XXXXXX").string();
    // Fills in the X's in place, so errPath then holds the real name for unlink.
    int errFd = mkstemp(errPath.data());
    if (errFd < 0) throw std::runtime_error("mkstemp failed");

    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        for (const auto& variable : environment) putenv(const_cast<char*>(variable.c_str()));
        std::vector<char*> argv;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // No PATH search: the first argument must be a path to the program.
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // While the parent held a write end, readAll would never see the end of the pipe.
    close(out[1]);
    CommandResult result;
    result.out = readAll(out[0]);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by signal 9 gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The child shares this file offset, which now stands after what it wrote.
    lseek(errFd, 0, SEEK_SET);
    result.err = readAll(errFd);
    close(errFd);
    unlink(errPath.c_str());
    return result;
}
