/*
 * Joins three texts into one line and aborts; explicit lengths are passed because a string_view
 * need not end in a null.
 */
#include "objc/ProgrammerError.h"

#include <cstdio>
#include <cstdlib>

void programmerError(std::string_view where, std::string_view what, std::string_view fix) {
    std::fprintf(stderr, "%.*s: %.*s; %.*s\n", static_cast<int>(where.size()), where.data(),
                 static_cast<int>(what.size()), what.data(), static_cast<int>(fix.size()), fix.data());
    std::abort();
}
