#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Flow.h"

// Flow files: YAML, read with yaml-cpp and checked whole before anything runs,
// together with every file they run (runFlow). A flow file is a mapping:
//
//   name: Turning the bar on shows it      # optional; the file's name otherwise
//   device: {model, battery, defaults, clock, time}   # optional
//   steps: [...]
//
// or, for a file that only other flows run, the list of steps alone. A step
// is a command alone (`- home`) or a command and its value (`- tapOn:
// Settings`); commands() lists them. Each value is checked as it is read, and
// an error names the file, the line and the column of the node at fault.
class FlowFile {
public:
    // A flow that cannot be read: "FILE:LINE:COLUMN: what is wrong".
    struct Error : std::runtime_error {
        Error(const FlowPlace& place, const std::string& what)
            : std::runtime_error(place.text() + ": " + what), place(place) {}
        FlowPlace place;
    };

    // A flow file is a few KiB; longer files are refused before they are read.
    static constexpr std::size_t largestFile = 256 * 1024;
    // The YAML nodes one flow may hold, with the flows it runs and what its
    // aliases repeat: a file of nested aliases stands for more nodes than it has bytes.
    static constexpr std::size_t mostNodes = 100'000;
    // Repeats and drags are bounded, so that a flow ends.
    static constexpr unsigned mostRepeats = 10'000;
    static constexpr int mostDragSteps = 1'000;

    // Reads the flow and every flow it runs; Error at the first fault.
    static std::shared_ptr<const Flow> read(const std::filesystem::path& file);
    // The same for text, as if it were read from `file` (whose folder runFlow's
    // paths and the goldens are taken from). With `standalone`, the flow may
    // name no other file (runFlow is refused): a flow sent to a running device
    // over the network reads nothing from its disk.
    static std::shared_ptr<const Flow> parse(std::string_view text, const std::filesystem::path& file,
                                             bool standalone = false);

    // "tapOn, drag, home, ..." : every command a step may name.
    static std::string commands();
};
