// quorvel-sim: makes and drives a simulated device.
//
//   quorvel-sim init     [--device DIR] [--fresh]
//   quorvel-sim battery  [--device DIR] [--json] [--current N --max M [--charging] | --none | --host]
//   quorvel-sim views    [--device DIR] [--width W] [--height H] [--passes N] [--resize W2] [--json]
//   quorvel-sim shot     [--device DIR] [--width W] [--height H] [--scale S] [--bare] --out FILE.png
//   quorvel-sim defaults [--device DIR] read [--xml] [KEY] | write KEY TYPE VALUE | delete KEY
//   quorvel-sim settings [--device DIR] [--json] [--full] STEP...
//   quorvel-sim run      [--device DIR] [--port P] [--clock real|manual] [--model small|large]
//                        [--listen ADDR | --no-token]
//   quorvel-sim day      --replay FILE [--from TIME] [--hours H] --out day.svg|day.png
//   quorvel-sim flow     [--report FILE.xml] [--artifacts DIR] [--update-goldens] [--device DIR] FILE...
//
// Exit status: 0 when done, 1 when the device or a file stood in the way, 2 for
// a command line that cannot be read (one line on standard error says why).

#include <sys/stat.h>

#include <iostream>

#include "CommandFailure.h"
#include "CommandLine.h"

int main(int argc, char** argv) {
    // A device is its owner's: every file and folder this program and the
    // device's processes it starts make (the settings file, the battery's
    // files, each time they are written anew) is closed to everyone else.
    umask(077);
    try {
        CommandLine().run(argc, argv, std::cout, std::cerr);
        return 0;
    } catch (const CommandFailure& failure) {
        std::cerr << failure.what() << '\n';
        return failure.exitCode();
    }
}
