/*
 * Gathers finished flow results and turns them into one XML document with a single suite. Results
 * are added one flow at a time, and writing walks them twice: first for the totals, which the
 * opening elements carry as attributes, then for one testcase per flow. Writing changes nothing
 * that was gathered, so it can be repeated.
 */
#include "JUnitReport.h"

#include <pugixml.hpp>

#include <cstdio>

namespace {

// Seconds as JUnit readers take them: a plain decimal number.
std::string seconds(double value) {
    // Three decimals throughout, so 1.5 becomes "1.500"; the size passed to snprintf keeps the
    // text within the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// The command a step names, for the failure's type: "assertBar".
std::string commandOf(const FlowStepResult& step) {
    // A step without a place stands for the device's start, so its label is no command.
    if (!step.place) return "device";
    // "tapOn: Settings" gives "tapOn"; with no colon, find returns npos and the whole label is the
    // type.
    return step.label.substr(0, step.label.find(':'));
}

}  // namespace

// The name, file and result are copied, so the caller's flow need not outlive the report.
void JUnitReport::add(const Flow& flow, const FlowResult& result) { cases_.push_back({flow.name, flow.file, result}); }

bool JUnitReport::write(const std::filesystem::path& file, std::string* error) const {
    std::size_t failures = 0;
    double total = 0;
    for (const Case& c : cases_) {
        // The bool counts as 0 or 1: three flows with one not passed give 1.
        failures += !c.result.passed;
        total += c.result.seconds;
    }
    pugi::xml_document document;
    auto declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node suites = document.append_child("testsuites");
    suites.append_attribute("name") = "quorvel-sim flow";
    suites.append_attribute("tests") = cases_.size();
    suites.append_attribute("failures") = failures;
    suites.append_attribute("errors") = 0;
    // pugixml copies the value, so the temporary string may end with this statement.
    suites.append_attribute("time") = seconds(total).c_str();
    pugi::xml_node suite = suites.append_child("testsuite");
    suite.append_attribute("name") = "quorvel-sim flow";
    suite.append_attribute("tests") = cases_.size();
    suite.append_attribute("failures") = failures;
    suite.append_attribute("errors") = 0;
    suite.append_attribute("skipped") = 0;
    suite.append_attribute("time") = seconds(total).c_str();

    for (const Case& c : cases_) {
        pugi::xml_node testcase = suite.append_child("testcase");
        testcase.append_attribute("name") = c.name.c_str();
        // flows/bar.yaml gives the classname "bar".
        testcase.append_attribute("classname") = c.file.stem().string().c_str();
        testcase.append_attribute("file") = c.file.string().c_str();
        testcase.append_attribute("time") = seconds(c.result.seconds).c_str();
        // The totals go by `passed`, this element by `failure`: a result has to set both for them
        // to agree.
        if (c.result.failure) {
            const FlowStepResult& failed = *c.result.failure;
            std::string message = failed.label + ": " + failed.detail;
            if (failed.place)
                message = "line " + std::to_string(failed.place->line) + " of " +
                          failed.place->file.filename().string() + ", " + message;
            pugi::xml_node failure = testcase.append_child("failure");
            failure.append_attribute("message") = message.c_str();
            failure.append_attribute("type") = commandOf(failed).c_str();
            failure.text() = failed.text().c_str();
        }
        std::string output;
        for (const FlowStepResult& step : c.result.steps) output += step.text() + "\n";
        // Made absolute because the report may be read from another working directory than the one
        // the flow ran in.
        for (const auto& attachment : c.result.attachments)
            output += "[[ATTACHMENT|" + std::filesystem::absolute(attachment).string() + "]]\n";
        testcase.append_child("system-out").text() = output.c_str();
    }
    if (document.save_file(file.c_str(), "  ", pugi::format_default, pugi::encoding_utf8)) return true;
    if (error) *error = "cannot write the report " + file.string();
    return false;
}
