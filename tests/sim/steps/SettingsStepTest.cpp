// The Settings app's steps, as the settings verb, flows and the Settings app
// host read them: one grammar for a line, for words apart and for a word with
// its arguments, each giving the same step, and each refusing what does not
// fit its form with the same words.

#include <gtest/gtest.h>

#include "SettingsStep.h"

namespace {

TEST(SettingsStepTest, ALineAndAWordWithItsArgumentsGiveTheSameStep) {
    struct Case {
        std::string line;
        std::string word;
        std::vector<std::string> arguments;
    };
    // Each line is in the spelling that line() gives back, since the loop compares the two. A
    // former spelling such as "scroll" therefore cannot stand here.
    const std::vector<Case> cases{
        {"open Bar colours", "open", {"Bar colours"}},
        {"tap setColorForPercent", "tap", {"setColorForPercent"}},
        {"toggle enabled", "toggle", {"enabled"}},
        // The text argument takes the spaces, wherever it stands.
        {"choose vertPos Top of bar", "choose", {"vertPos", "Top of bar"}},
        {"step Bar height +", "step", {"Bar height", "+"}},
        {"pick 0xff00ff00", "pick", {"0xff00ff00"}},
        {"wheel 199 100.5", "wheel", {"199", "100.5"}},
        {"slider opacity 0", "slider", {"opacity", "0"}},
        {"scrollTo Respring", "scrollTo", {"Respring"}},
        {"back", "back", {}},
        {"shot out/page one.png", "shot", {"out/page one.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const SettingsStep parsed = SettingsStep::parse(c.line);
        const SettingsStep made = SettingsStep::make(c.word, c.arguments);
        EXPECT_EQ(parsed.kind(), made.kind());
        EXPECT_EQ(parsed.arguments(), c.arguments);
        // The line carries no quotes, so the form alone must tell where the text argument ends. In
        // "step Bar height +" the last word is the sign and what lies between is the ID. Parsing
        // the line again shows that nothing was lost.
        EXPECT_EQ(made.line(), c.line);
        EXPECT_EQ(SettingsStep::parse(made.line()).arguments(), c.arguments);
    }
    // The verb's former spelling reads as the step it always was.
    EXPECT_EQ(SettingsStep::parse("scroll Respring").line(), "scrollTo Respring");
    // The former spelling is accepted by make as well, and gives the same kind as the present one.
    EXPECT_EQ(SettingsStep::make("scroll", {"Respring"}).kind(), SettingsStep::Kind::scrollTo);
    // Arguments are numbered from 0, so number(1) is the second one.
    EXPECT_DOUBLE_EQ(SettingsStep::parse("wheel 199 100.5").number(1), 100.5);
    std::size_t digits = 0;
    // Without a 0x prefix the digits are still read as hexadecimal, and no alpha is filled in. The
    // digit count comes back separately because the value alone cannot tell how many were written:
    // leading zeros vanish in it.
    EXPECT_EQ(SettingsStep::parse("pick 80ff00").color(0, &digits), 0x80ff00ul);
    EXPECT_EQ(digits, 6u);
}

TEST(SettingsStepTest, WhatDoesNotFitItsFormIsRefusedWithTheSameWordsEitherWay) {
    struct Case {
        std::string line;
        std::string word;
        std::vector<std::string> arguments;
        // A part of the error's text, looked for with find, so it may stop before the wording
        // ends, as "unknown step" does after the word fly.
        std::string message;
    };
    // Beside missing and extra arguments, these cover a key with a space in it, a sign other than
    // + or -, a colour of nine digits where eight are the limit, and "inf", which common number
    // parsers accept but a step must not.
    const std::vector<Case> cases{
        {"fly away", "fly", {"away"}, "unknown step \"fly"},
        {"toggle", "toggle", {}, "usage: toggle KEY"},
        {"toggle two words", "toggle", {"two words"}, "usage: toggle KEY"},
        {"step counter *", "step", {"counter", "*"}, "usage: step ID +|-"},
        {"step +", "step", {"+"}, "usage: step ID +|-"},
        {"choose vertPos", "choose", {"vertPos"}, "usage: choose KEY VALUE"},
        {"pick green", "pick", {"green"}, "not an ARGB colour 0xAARRGGBB: \"green\""},
        {"pick 0x123456789", "pick", {"0x123456789"}, "not an ARGB colour"},
        {"wheel 10 north", "wheel", {"10", "north"}, "not a number: \"north\""},
        {"wheel 10 inf", "wheel", {"10", "inf"}, "not a number: \"inf\""},
        {"slider brightness 2", "slider", {"brightness", "2"}, "a slider value lies between 0 and 1, not 2"},
        {"slider hue 0.5", "slider", {"hue", "0.5"}, "usage: slider brightness|opacity V"},
        {"back now", "back", {"now"}, "usage: back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Way 0 reads the whole line, way 1 the word with its arguments. Both must throw an error
        // holding the same message.
        for (int way = 0; way < 2; ++way) {
            try {
                way == 0 ? SettingsStep::parse(c.line) : SettingsStep::make(c.word, c.arguments);
                // Records the failure without leaving the test, so the other way and the remaining
                // cases still run.
                ADD_FAILURE() << "read";
            } catch (const SettingsStep::Error& e) {
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            }
        }
    }
    try {
        SettingsStep::parse("fly away");
    } catch (const SettingsStep::Error& e) {
        // The whole list is compared, in this order, so a step added to the grammar or moved
        // within it changes this text too.
        EXPECT_NE(std::string(e.what()).find("steps are open, tap, toggle, choose, step, pick, wheel, slider, "
                                             "scrollTo, back and shot"),
                  std::string::npos)
            << e.what();
    }
}

TEST(SettingsStepTest, CommandLineWordsJoinIntoLines) {
    // A verb takes as many of the following words as its form needs, and the next word starts a
    // new line: "back" needs none, so "scroll" follows at once. "step height +" arrives as one
    // word and is kept as a line of its own. The words are joined as written, so "scroll" does not
    // become "scrollTo" here.
    EXPECT_EQ(SettingsStep::linesFromWords({"open", "Quorvel", "step height +", "choose", "vertPos", "Bottom", "back",
                                            "scroll", "Respring"}),
              (std::vector<std::string>{"open Quorvel", "step height +", "choose vertPos Bottom", "back",
                                        "scroll Respring"}));
    EXPECT_THROW(SettingsStep::linesFromWords({"fly"}), SettingsStep::Error);
    // The words run out before choose has its value. The complete "open Quorvel" before it does
    // not save the call, which throws instead of returning the lines read so far.
    EXPECT_THROW(SettingsStep::linesFromWords({"open", "Quorvel", "choose", "vertPos"}), SettingsStep::Error);
}

}  // namespace
