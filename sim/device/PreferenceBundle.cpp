/*
 * Installs settings bundles into a device folder, lists those present and loads their libraries
 * into the calling process. install() works on the folder it is given, while installed() and
 * load() find theirs through DeviceRoot::resolve(). The description install() writes is what
 * installed() reads back, and load() opens the executable named there, so the keys on both sides
 * must agree.
 */
#include "PreferenceBundle.h"

#include <dlfcn.h>

#include <algorithm>

#include "DeviceError.h"
#include "foundation/DeviceRoot.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSMutableDictionary.h"
#include "foundation/PropertyListFile.h"

namespace fs = std::filesystem;

void PreferenceBundle::install(const fs::path& deviceRoot, const fs::path& library, const fs::path& resources,
                               const std::string& name, const std::string& label, const std::string& principalClass) {
    // All three arguments are checked before the old bundle is removed, so a bad one leaves an
    // installed bundle untouched. The name becomes both a folder and a file name, hence no slash.
    if (name.empty() || name.find('/') != std::string::npos) throw DeviceError("not a bundle name: " + name);
    if (!fs::is_regular_file(library)) throw DeviceError("the bundle library was not built: " + library.string());
    if (!fs::is_directory(resources)) throw DeviceError("no resource folder at " + resources.string());

    // A new folder: nothing of an earlier version stays. A running host keeps the
    // library it mapped.
    const fs::path bundle = deviceRoot / fs::path(folder).relative_path() / (name + ".bundle");
    std::error_code error;
    fs::remove_all(bundle, error);
    fs::create_directories(bundle, error);
    // Only regular files directly in the resource folder are copied; subfolders are passed over.
    for (const auto& entry : fs::directory_iterator(resources, error)) {
        if (!entry.is_regular_file()) continue;
        fs::copy_file(entry.path(), bundle / entry.path().filename(), fs::copy_options::overwrite_existing, error);
        if (error) break;
    }
    // For the name "Foo" the library becomes Foo.bundle/Foo, whatever its own file name, which
    // matches the CFBundleExecutable written below. After a failed resource copy this step is
    // skipped and the next line reports that failure.
    if (!error) fs::copy_file(library, bundle / name, error);
    if (error) throw DeviceError("cannot install the bundle " + bundle.string() + ": " + error.message());

    // The description is written after the copies, so a resource that is also called Info.plist
    // does not take its place.
    NSMutableDictionary description;
    description.setObject(name, "CFBundleExecutable");
    description.setObject(principalClass, "NSPrincipalClass");
    description.setObject(label, "CFBundleDisplayName");
    const fs::path descriptionPath = bundle / descriptionFile;
    if (!PropertyListFile::writeAtomically(description.root(), descriptionPath))
        throw DeviceError("cannot write " + descriptionPath.string());
}

std::vector<PreferenceBundle> PreferenceBundle::installed() {
    std::vector<PreferenceBundle> bundles;
    std::error_code error;
    // When the folder cannot be opened the iterator starts at its end, and the list comes out
    // empty.
    for (const auto& entry : fs::directory_iterator(DeviceRoot::resolve(folder), error)) {
        if (entry.path().extension() != ".bundle" || !entry.is_directory()) continue;
        PreferenceBundle bundle;
        bundle.name_ = entry.path().stem().string();
        auto description = NSDictionary::dictionaryWithContentsOfFile(bundle.devicePath() + "/" + descriptionFile);
        if (!description) continue;
        bundle.executable_ = description->objectForKey("CFBundleExecutable").string().value_or("");
        bundle.principalClass_ = description->objectForKey("NSPrincipalClass").string().value_or("");
        // Only a missing label has a substitute, the folder's name without .bundle. A missing
        // executable or class becomes empty, and the next line drops the bundle.
        bundle.label_ = description->objectForKey("CFBundleDisplayName").string().value_or(bundle.name_);
        if (bundle.executable_.empty() || bundle.principalClass_.empty()) continue;
        bundles.push_back(std::move(bundle));
    }
    // Bundles with equal labels are ordered by folder name, so the result does not depend on the
    // order in which the directory is read.
    std::sort(bundles.begin(), bundles.end(), [](const auto& a, const auto& b) {
        return a.label_ != b.label_ ? a.label_ < b.label_ : a.name_ < b.name_;
    });
    return bundles;
}

std::string PreferenceBundle::devicePath() const { return std::string(folder) + "/" + name_ + ".bundle"; }

bool PreferenceBundle::load(std::string* error) const {
    const fs::path library = DeviceRoot::resolve(devicePath() + "/" + executable_);
    // RTLD_NOW resolves the library's undefined functions here, so an unresolved one fails this
    // call rather than a later use. The handle is not kept, so nothing here can close the library
    // again.
    if (dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL)) return true;
    // dlerror() clears its message once read, so the result is kept instead of calling it twice.
    const char* reason = dlerror();
    if (error) *error = library.string() + ": " + (reason ? reason : "cannot be loaded");
    return false;
}
