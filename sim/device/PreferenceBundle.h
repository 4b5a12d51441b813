#pragma once
#include <filesystem>
#include <string>
#include <vector>

// A settings bundle installed on a device, in its own folder
// "/Library/PreferenceBundles/<Name>.bundle/":
//
//     <Name>        the bundle's shared library (its executable)
//     Info.plist    the description:
//                       CFBundleExecutable   the library's file name, "<Name>"
//                       NSPrincipalClass     the class of the bundle's main page
//                       CFBundleDisplayName  the label of its row in the Settings app
//     *.plist ...   its resources: specifier lists and whatever else it reads
class PreferenceBundle {
public:
    static constexpr const char* folder = "/Library/PreferenceBundles";
    static constexpr const char* descriptionFile = "Info.plist";

    // Installs a bundle into a device folder, replacing one of that name: makes
    // the bundle folder afresh, copies the built library as the bundle's
    // executable and every file of the resource folder into it, and writes the
    // description. DeviceError when a step fails.
    static void install(const std::filesystem::path& deviceRoot, const std::filesystem::path& library,
                        const std::filesystem::path& resources, const std::string& name, const std::string& label,
                        const std::string& principalClass);

    // The bundles installed on the current device (see DeviceRoot), by label;
    // folders without a readable, complete description are left out.
    static std::vector<PreferenceBundle> installed();

    const std::string& name() const { return name_; }
    const std::string& label() const { return label_; }
    const std::string& principalClassName() const { return principalClass_; }
    // "/Library/PreferenceBundles/<Name>.bundle"
    std::string devicePath() const;

    // Loads the bundle's library (RTLD_NOW | RTLD_GLOBAL), registering its classes;
    // it stays loaded for the life of the process. False, with the reason in
    // *error, when it cannot be loaded.
    bool load(std::string* error) const;

private:
    std::string name_, label_, principalClass_, executable_;
};
