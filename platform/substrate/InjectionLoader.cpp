/*
 * Finds the filter files in the device's library folder and opens the library beside each one that
 * names the given executable. A library that fails to open is recorded in the report and the loop
 * goes on to the next.
 */
#include "substrate/InjectionLoader.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "foundation/DeviceRoot.h"
#include "foundation/PropertyListFile.h"

namespace {

bool filterNames(PlistNode filter, std::string_view executable) {
    for (PlistNode name : filter.objectForKey("Filter").objectForKey("Executables").items())
        if (name.string() == executable) return true;
    return false;
}

}  // namespace

InjectionLoader::Report InjectionLoader::loadLibrariesFor(std::string_view executable) {
    Report report;
    const std::filesystem::path hostFolder = DeviceRoot::resolve(folder);
    std::vector<std::filesystem::path> filters;
    std::error_code error;
    // Passing an error code means a folder that cannot be opened gives no entries, and so an empty
    // report, instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(hostFolder, error))
        if (entry.path().extension() == ".plist") filters.push_back(entry.path());
    // Directory order is unspecified; sorting makes the load order repeatable.
    std::sort(filters.begin(), filters.end());

    for (const auto& filterPath : filters) {
        PlistPtr filter = PropertyListFile::read(filterPath);
        if (!filterNames(PlistNode(filter.get()), executable)) continue;
        const std::string name = filterPath.stem().string() + ".dylib";
        const std::filesystem::path library = hostFolder / name;
        const std::string devicePath = std::string(folder) + "/" + name;
        // The handle is not kept, so a loaded library stays open for the life of the process.
        if (dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
            report.loaded.push_back(devicePath);
        } else {
            // Reading dlerror clears it, so the result is kept and tested for null here.
            const char* reason = dlerror();
            report.errors.push_back(devicePath + ": " + (reason ? reason : "cannot be loaded"));
            std::fprintf(stderr, "substrate: %s\n", report.errors.back().c_str());
        }
    }
    return report;
}
