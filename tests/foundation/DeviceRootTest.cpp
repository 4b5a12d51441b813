// Device paths resolve under the device root, and no spelling of a path leaves it.

#include "foundation/DeviceRoot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ResolveCase {
    const char* root;
    const char* devicePath;
    const char* resolved;
};

// The root is shared by the whole process, so the fixture remembers it on construction, before the
// test body changes it, and puts it back afterwards.
class DeviceRootTest : public ::testing::TestWithParam<ResolveCase> {
protected:
    void TearDown() override { DeviceRoot::set(before_); }

private:
    const std::filesystem::path before_ = DeviceRoot::get();
};

TEST_P(DeviceRootTest, ResolvesUnderTheRoot) {
    DeviceRoot::set(GetParam().root);
    EXPECT_EQ(DeviceRoot::resolveToText(GetParam().devicePath), GetParam().resolved);
    // Comparing native text also catches doubled slashes, which path equality would ignore.
    EXPECT_EQ(DeviceRoot::resolve(GetParam().devicePath).native(), GetParam().resolved);
}

// A `..` removes the component before it and does nothing at the root: in /a/../../../etc/passwd
// the first takes away `a`, the other two find nothing left, and etc/passwd remains. A root that
// ends in a slash keeps it when nothing follows, but gets no second one before a name.
INSTANTIATE_TEST_SUITE_P(
    Paths, DeviceRootTest,
    ::testing::Values(ResolveCase{"/dev/root", "/var/mobile/a.plist", "/dev/root/var/mobile/a.plist"},
                      ResolveCase{"/dev/root", "var//mobile/./a", "/dev/root/var/mobile/a"},
                      ResolveCase{"/dev/root", "/a/b/../c", "/dev/root/a/c"},
                      ResolveCase{"/dev/root", "/a/../../../etc/passwd", "/dev/root/etc/passwd"},
                      ResolveCase{"/dev/root", "/..", "/dev/root"},
                      ResolveCase{"/dev/root", "", "/dev/root"},
                      ResolveCase{"/dev/root", "/a/b/..", "/dev/root/a"},
                      ResolveCase{"/dev/root/", "/a/..", "/dev/root/"},
                      ResolveCase{"/dev/root/", "/a/../b", "/dev/root/b"},
                      ResolveCase{"/", "/a", "/a"},
                      ResolveCase{"/", "/a/../..", "/"}));

}  // namespace
