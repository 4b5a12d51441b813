#pragma once
#include <string_view>

// Stops the process for a programmer error: a call that only wrong code makes,
// never a file, a user or the machine (those are handled and logged where they
// arrive). Prints "WHERE: WHAT; FIX" on standard error, so the message says
// what was wrong and how to mend it, then aborts, so the mistake shows where it
// was made.
[[noreturn]] void programmerError(std::string_view where, std::string_view what, std::string_view fix);
