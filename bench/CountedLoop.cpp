/*
 * Runs one side in a forked child and carries its tally back as text through a pipe. The parent
 * reads to end of file, reaps the child, then parses the text. A side that throws a standard
 * exception still delivers a tally, with the error in it; a child that ends badly leaves only an
 * error.
 */
#include "CountedLoop.h"

#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <sstream>

namespace {

// The tally goes from the child to this process through a pipe, one field a
// line: "instructions N", "operations N", "allocations N", "error TEXT",
// "note TEXT".
std::string serialise(const CountedLoop::Tally& tally) {
    std::ostringstream out;
    out << "instructions " << tally.instructions << "\noperations " << tally.operations << "\n";
    if (tally.allocations) out << "allocations " << *tally.allocations << "\n";
    // The text must stay on one line, since the reader takes whatever follows a line break as a
    // new field.
    if (tally.error) out << "error " << *tally.error << "\n";
    if (tally.note) out << "note " << *tally.note << "\n";
    return out.str();
}

CountedLoop::Tally deserialise(const std::string& text) {
    CountedLoop::Tally tally;
    std::istringstream in(text);
    for (std::string field; in >> field;) {
        std::string value;
        // Takes the rest of the line, so "note pixels differ" gives the value "pixels differ".
        std::getline(in >> std::ws, value);
        if (field == "instructions") tally.instructions = std::stoull(value);
        if (field == "operations") tally.operations = std::stoull(value);
        if (field == "allocations") tally.allocations = std::stoull(value);
        if (field == "error") tally.error = value;
        if (field == "note") tally.note = value;
    }
    return tally;
}

}  // namespace

std::optional<RowTable::Measure> CountedLoop::Tally::measure() const {
    if (error || operations == 0) return std::nullopt;
    const double count = static_cast<double>(operations);
    // 2500000 instructions over 1000 operations give 2500; an allocation figure of -1 means not
    // counted.
    return RowTable::Measure{static_cast<double>(instructions) / count,
                             allocations ? static_cast<double>(*allocations) / count : -1};
}

CountedLoop::Tally CountedLoop::countInChild(const std::string& side, Callgrind& callgrind,
                                             const std::function<void(CountedLoop&)>& run) {
    Tally failed;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        failed.error = "no pipe to a child process";
        return failed;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        CountedLoop loop(side, callgrind);
        try {
            run(loop);
        } catch (const std::exception& error) {
            loop.fail(error.what());
        }
        const std::string text = serialise(loop.tally_);
        const bool written = write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        // Nothing of this process's state is left to tidy: the parent goes on with it.
        _exit(written ? 0 : 1);
    }
    // While this copy of the write end stays open, the read loop below never sees end of file.
    close(pipeEnds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    // A failed fork also arrives here, after an empty read. Testing child first keeps -1 from
    // waitpid, which would take it as any child.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failed.error = "its child process failed";
        return failed;
    }
    return deserialise(text);
}

CountedLoop::CountedLoop(std::string side, Callgrind& callgrind) : side_(std::move(side)), callgrind_(callgrind) {}

void CountedLoop::addChildOperation(pid_t child, const std::string& name) {
    // Throws when the dump is missing, before the operation is counted.
    tally_.instructions += callgrind_.childDump(child, name);
    ++tally_.operations;
}
