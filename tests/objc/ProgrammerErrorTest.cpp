/*
 * Checks that a programmer error prints "where: what; fix" as one line and ends the process.
 */
#include "objc/ProgrammerError.h"

#include <gtest/gtest.h>

TEST(ProgrammerErrorTest, SaysWhereWhatAndTheFixThenStops) {
    EXPECT_DEATH(programmerError("UIThing", "the width must be above 0, not -1", "pass a positive width"),
                 "^UIThing: the width must be above 0, not -1; pass a positive width\n");
}
