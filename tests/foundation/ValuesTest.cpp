// Numbers, formatted strings, the hexadecimal scanner and the system log.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "foundation/NSLog.h"
#include "foundation/NSNumber.h"
#include "foundation/NSScanner.h"
#include "foundation/NSString.h"

namespace {

struct ScanCase {
    const char* text;
    // When this is false, value is ignored and the test expects the caller's variable to be
    // unchanged.
    bool found;
    unsigned value;
};

class ScanHexIntTest : public ::testing::TestWithParam<ScanCase> {};

// The same whether the scanner keeps its own copy or reads the caller's text.
TEST_P(ScanHexIntTest, ReadsALeadingHexadecimalNumber) {
    unsigned value = 12345;
    // The temporary string dies at the end of this statement, so this scanner needs its own copy.
    // The text given to onTheStack lives as long as the test parameter.
    auto scanner = NSScanner::scannerWithString(std::string(GetParam().text));
    EXPECT_EQ(scanner->scanHexInt(&value), GetParam().found);
    EXPECT_EQ(value, GetParam().found ? GetParam().value : 12345u);

    unsigned viewed = 12345;
    NSScanner onTheStack(GetParam().text);
    EXPECT_EQ(onTheStack.scanHexInt(&viewed), GetParam().found);
    EXPECT_EQ(viewed, value);
    EXPECT_EQ(onTheStack.scanLocation(), scanner->scanLocation());
}

// Leading white space is skipped and the scan ends at the first character that is no digit. "0x"
// and "0xg" still give 0, because the zero before the x is a number by itself. Nine digits, as in
// "123456789", need more than 32 bits and give the largest value instead of wrapping.
INSTANTIATE_TEST_SUITE_P(Texts, ScanHexIntTest,
                         ::testing::Values(ScanCase{"ff0000ff", true, 0xff0000ffu},
                                           ScanCase{"0x80ff0000", true, 0x80ff0000u},
                                           ScanCase{"0XFF", true, 0xffu},
                                           ScanCase{"FF00FF00", true, 0xff00ff00u},
                                           ScanCase{" ff00ff00zz", true, 0xff00ff00u},
                                           ScanCase{"\n\t 12", true, 0x12u},
                                           ScanCase{"0", true, 0u},
                                           ScanCase{"0x", true, 0u},
                                           ScanCase{"0xg", true, 0u},
                                           ScanCase{"123456789", true, 0xffffffffu},
                                           ScanCase{"#ff0000", false, 0},
                                           ScanCase{"", false, 0},
                                           ScanCase{"   ", false, 0},
                                           ScanCase{"-1", false, 0},
                                           ScanCase{"zz", false, 0}));

TEST(NSNumberTest, ConvertsBetweenKindsLikeThePlatform) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Fractions are cut towards zero, not rounded down: -2.9 gives -2, not -3.
    EXPECT_EQ(NSNumber::numberWithDouble(2.9).intValue(), 2);
    EXPECT_EQ(NSNumber::numberWithDouble(-2.9).intValue(), -2);
    EXPECT_EQ(NSNumber::numberWithDouble(nan).intValue(), 0);
    EXPECT_EQ(NSNumber::numberWithDouble(1e300).intValue(), std::numeric_limits<int>::max());
    EXPECT_EQ(NSNumber::numberWithDouble(-1e300).integerValue(), std::numeric_limits<long>::min());
    // The low 32 bits of 2^40 are all zero, so plain truncation would give 0; the conversion goes
    // to the nearest limit instead.
    EXPECT_EQ(NSNumber::numberWithLongLong(1LL << 40).intValue(), std::numeric_limits<int>::max());
    EXPECT_EQ(NSNumber::numberWithBool(true).intValue(), 1);
    // Truth is tested on the stored value itself: going through intValue would turn 0.5 into 0 and
    // so into false.
    EXPECT_TRUE(NSNumber::numberWithDouble(0.5).boolValue());
    EXPECT_FALSE(NSNumber::numberWithInt(0).boolValue());
    EXPECT_EQ(NSNumber::numberWithDouble(2.9).floatValue(), 2.9f);
    EXPECT_EQ(NSNumber::numberWithInt(7).doubleValue(), 7.0);
}

TEST(NSStringTest, FormatsLikePrintf) {
    EXPECT_EQ(NSString::stringWithFormat("%d %%", 50), "50 %");
    EXPECT_EQ(NSString::stringWithFormat("%ld", -100L), "-100");
    EXPECT_EQ(NSString::stringWithFormat("%x", 0xffff8000u), "ffff8000");
    EXPECT_EQ(NSString::stringWithFormat("%x", 0u), "0");
    // Long enough to show that the result is not cut to a small fixed buffer.
    EXPECT_EQ(NSString::stringWithFormat("%s", std::string(5000, 'a').c_str()).size(), 5000u);
}

TEST(NSLogTest, CaptureCollectsTheMessagesWhileItLives) {
    {
        // The inner block ends this capture before the next begins, so later shows that messages
        // do not carry over from one capture to another.
        NSLogCapture capture;
        NSLog("Error in CFArrayGetCount");
        NSLog("value %d", 3);
        EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Error in CFArrayGetCount", "value 3"}));
    }
    NSLogCapture later;
    EXPECT_TRUE(later.lines().empty());
}

}  // namespace
