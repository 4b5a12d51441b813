#pragma once
#include <string>
#include <string_view>
#include <vector>

// Loads the libraries that ask to be injected into a host process. Each library
// X.dylib in the device's "/Library/MobileSubstrate/DynamicLibraries" folder has
// a filter X.plist beside it:
//
//     <dict><key>Filter</key><dict>
//         <key>Executables</key><array><string>SpringBoard</string></array>
//     </dict></dict>
//
// A library is loaded, with RTLD_NOW | RTLD_GLOBAL so later libraries can use its
// symbols, when its filter names the host's executable. Libraries without a
// readable filter are not loaded.
class InjectionLoader {
public:
    static constexpr const char* folder = "/Library/MobileSubstrate/DynamicLibraries";

    struct Report {
        std::vector<std::string> loaded;  // device paths of the libraries loaded
        std::vector<std::string> errors;  // one line per library that failed to load
    };

    // Loads in name order; each library's load-time initialisers run before the
    // next one is opened. Failures are reported on standard error too.
    static Report loadLibrariesFor(std::string_view executable);
};
