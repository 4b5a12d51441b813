#pragma once
#include <string>
#include <vector>

#include "Command.h"

// `quorvel-sim flow`: flow files run, each on a fresh device, and reported.
//
//   quorvel-sim flow [--report FILE.xml] [--artifacts DIR] [--update-goldens] [--device DIR] FILE...
//
// Every file, and every flow it runs, is read and checked first: one that
// cannot be read ends the verb with status 2 before anything runs, one line a
// file naming its line and column. Then each flow runs on a device of its own
// made from its device block in a temporary folder (or on the device in
// --device DIR, set up as the block says), through the same live device `run`
// starts, which ends every process it started once the flow is done. One line
// per step with its time, the reason under a step that failed, a line per flow
// with its time (its device's start and end included), and last "N passed, M
// failed"; status 1 when one failed. Each flow's
// pictures, recordings, device log and, at a failure, the screen and the view
// tree go to DIR/NAME (the file's name without .yaml); a screenshot that does
// not match its golden leaves the picture seen and a difference picture beside
// the report (in the artifacts without one). SIGINT or SIGTERM ends the flow
// that runs, as a failure, and runs no other.
class FlowCommand : public Command {
public:
    explicit FlowCommand(CLI::App& app);
    void run(std::ostream& out, std::ostream& err) override;

private:
    std::vector<std::string> files_;
    std::string report_;
    std::string artifacts_ = "flow-artifacts";
    std::string deviceFolder_;
    bool updateGoldens_ = false;
};
