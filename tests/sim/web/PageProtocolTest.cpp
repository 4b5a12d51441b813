// The page against the server's protocol: the page's script, as the build
// serves it, handles every kind of event the device names, and every other
// text message of the stream, and no other.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "DeviceEvent.h"
#include "InstallLayout.h"
#include "StreamMessages.h"

namespace {

// The keys of `const NAME = { ... };` in the script: the names before a colon
// at the table's first level of indentation.
std::set<std::string> tableKeys(const std::string& script, const std::string& name) {
    const std::string opening = "const " + name + " = {\n";
    const auto begin = script.find(opening);
    if (begin == std::string::npos) return {};
    const auto end = script.find("\n};", begin);
    std::istringstream table(script.substr(begin + opening.size(), end - begin - opening.size()));
    std::set<std::string> keys;
    const std::regex key(R"(^  ([A-Za-z]+):)");
    std::smatch match;
    for (std::string line; std::getline(table, line);)
        if (std::regex_search(line, match, key)) keys.insert(match[1]);
    return keys;
}

class PageProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream in(InstallLayout::webFolder() / "app.js");
        std::stringstream text;
        text << in.rdbuf();
        script = text.str();
        ASSERT_FALSE(script.empty()) << "no app.js in " << InstallLayout::webFolder();
    }

    std::string script;
};

TEST_F(PageProtocolTest, ThePageHandlesEveryEventKindTheDeviceNamesAndNoOther) {
    std::set<std::string> server;
    for (const auto& [kind, name] : eventKindNames)
        // A picture comes as the stream's binary update, never as text.
        if (kind != EventKind::screen) server.insert(std::string(name));
    EXPECT_EQ(tableKeys(script, "eventHandlers"), server);
}

TEST_F(PageProtocolTest, ThePageHandlesEveryOtherTextMessageOfTheStreamAndNoOther) {
    std::set<std::string> server;
    for (std::string_view type : StreamMessages::toPageTypes) server.insert(std::string(type));
    EXPECT_EQ(tableKeys(script, "messageHandlers"), server);
}

}  // namespace
