#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

// The bench program's side of callgrind. scripts/bench.sh --instructions runs
// the program under callgrind with collection off at the start
// (--collect-atstart=no), following child processes (--trace-children=yes),
// each process writing its dumps to FOLDER/callgrind.out.PID.PART
// (--callgrind-out-file=FOLDER/callgrind.out.%p), PART counting the process's
// dumps from 1. A dump holds what was collected since the one before.
class Callgrind {
public:
    explicit Callgrind(std::filesystem::path folder);

    // Whether the process runs under valgrind.
    static bool running();
    // Switches collection on when it is off, and off when it is on.
    static void toggleCollection();

    // Dumps this process's collection under `name` and gives the instructions in
    // it.
    std::uint64_t dump(const std::string& name);
    // The instructions in a child process's first dump, which it made under
    // `name`. Throws std::runtime_error when there is no such dump.
    std::uint64_t childDump(pid_t child, const std::string& name) const;

private:
    std::uint64_t read(pid_t process, int part, const std::string& name) const;

    std::filesystem::path folder_;
    int dumps_ = 0;  // this process's dumps so far
};
