#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "Flow.h"
#include "FlowRunner.h"

// The flows of one run as a JUnit XML report, the form CI servers read:
//
//   <testsuites name tests failures errors time>
//     <testsuite name="quorvel-sim flow" tests failures errors skipped time>
//       <testcase name="the flow's name" classname="the flow's file" file time>
//         <failure message="the step, its line, what was expected and seen" type="the command"/>
//         <system-out>one line per step with its time, and [[ATTACHMENT|path]] for each file it left</system-out>
//
// Written with pugixml, so every text is escaped as XML wants it.
class JUnitReport {
public:
    void add(const Flow& flow, const FlowResult& result);
    // Writes the report; false, with the reason in *error, when it cannot.
    bool write(const std::filesystem::path& file, std::string* error) const;

private:
    struct Case {
        std::string name;
        std::filesystem::path file;
        FlowResult result;
    };
    std::vector<Case> cases_;
};
