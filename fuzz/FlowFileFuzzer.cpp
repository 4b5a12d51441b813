// Flow files of any content, read as the flow verb and the page read them:
// each either reads into a flow or is refused with one FlowFile::Error that
// names the file at fault, a line and a column within it. Nothing else may
// escape, and nothing may crash. A flow's runFlow steps look for their files
// in an empty folder of the fuzzer's own, so every input stands alone (but for
// paths that climb out of it, whose files' own errors name them).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "FlowFile.h"

namespace {

void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

const std::filesystem::path& flowFile() {
    static const std::filesystem::path file = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "flow-fuzz-XXXXXX").string();
        check(mkdtemp(folder.data()) != nullptr, "a folder of its own");
        return std::filesystem::path(folder) / "flow.yaml";
    }();
    return file;
}

std::size_t lines(std::string_view text) {
    std::size_t count = 1;
    for (char c : text) count += c == '\n' || c == '\r';
    return count;
}

void checkSteps(const std::vector<FlowStep>& steps, std::size_t lastLine) {
    for (const FlowStep& step : steps) {
        check(step.place.line >= 1 && std::size_t(step.place.line) <= lastLine, "a step stands on a line of the file");
        check(step.timeout >= 0 && step.timeout <= 3600, "a timeout within an hour");
        check(!step.text.empty(), "a step shows as text");
        if (const auto* repeat = std::get_if<FlowCommands::Repeat>(&step.command)) {
            check(repeat->times >= 1 && repeat->times <= FlowFile::mostRepeats, "repeats are bounded");
            checkSteps(repeat->steps, lastLine);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // As a file, and as the page sends a flow to the device: standing alone.
    for (const bool standalone : {false, true}) {
        try {
            const auto flow = FlowFile::parse(text, flowFile(), standalone);
            checkSteps(flow->steps, lines(text));
        } catch (const FlowFile::Error& e) {
            const std::string message = e.what();
            check(message.starts_with(e.place.file.string() + ":"), "an error names the file at fault");
            if (e.place.file == flowFile()) {
                check(e.place.line >= 1 && std::size_t(e.place.line) <= lines(text) + 1,
                      "an error names a line of the file");
                check(e.place.column >= 1, "an error names a column");
            }
            if (standalone) check(e.place.file == flowFile(), "a flow standing alone reads no other file");
        }
    }
    return 0;
}
