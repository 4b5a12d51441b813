/*
 * Sends valgrind's client requests and reads the resulting dump files back. A dump is located by
 * process id and part number, and its total counts only if the file also carries the expected
 * name.
 */
#include "Callgrind.h"

#include <unistd.h>
#include <valgrind/callgrind.h>

#include <fstream>
#include <optional>
#include <stdexcept>

Callgrind::Callgrind(std::filesystem::path folder) : folder_(std::move(folder)) {}

bool Callgrind::running() { return RUNNING_ON_VALGRIND; }

void Callgrind::toggleCollection() { CALLGRIND_TOGGLE_COLLECT; }

std::uint64_t Callgrind::dump(const std::string& name) {
    CALLGRIND_DUMP_STATS_AT(name.c_str());
    // Raised before the read, so the first dump looks for part 1. A dump requested elsewhere in
    // this process would put the number out of step with the files.
    return read(getpid(), ++dumps_, name);
}

std::uint64_t Callgrind::childDump(pid_t child, const std::string& name) const { return read(child, 1, name); }

// A dump names what made it in a line "desc: Trigger: Client Request: NAME"
// and ends with the line "totals: INSTRUCTIONS" (only instructions are
// counted).
std::uint64_t Callgrind::read(pid_t process, int part, const std::string& name) const {
    const std::filesystem::path file =
        folder_ / ("callgrind.out." + std::to_string(process) + "." + std::to_string(part));
    std::ifstream in(file);
    bool named = false;
    std::optional<std::uint64_t> totals;
    for (std::string line; std::getline(in, line);) {
        if (line == "desc: Trigger: Client Request: " + name) named = true;
        // The prefix is 8 characters long: "totals: 1200" gives 1200.
        if (line.starts_with("totals: ")) totals = std::stoull(line.substr(8));
    }
    if (!named || !totals)
        throw std::runtime_error("no callgrind dump \"" + name + "\" in " + file.string() +
                                 " (run the bench with scripts/bench.sh --instructions)");
    return *totals;
}
