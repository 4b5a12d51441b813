#include "iokit/PowerSupplyClass.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>

namespace {

// sysfs attributes are one short line; a longer line is no value we know.
constexpr std::size_t longestLine = 64;

// Reads the attributes of the entries of one power_supply folder, relative to
// the open folder, into one buffer that each reading reuses.
class AttributeReader {
public:
    explicit AttributeReader(int folder) : folder_(folder) {}

    // The first line of `<entry>/<attribute>`, trailing blanks removed; valid
    // until the next reading. Links are followed, as the machine's own sysfs is
    // made of them. Anything but a regular file (a FIFO, a device, a folder)
    // reads as absent, and nothing waits for a writer: at most one line's worth
    // is read.
    std::optional<std::string_view> text(const char* entry, const char* attribute) {
        char path[2 * NAME_MAX + 2];
        const std::size_t entryLength = std::strlen(entry), attributeLength = std::strlen(attribute);
        if (entryLength + 1 + attributeLength >= sizeof path) return std::nullopt;
        std::memcpy(path, entry, entryLength);
        path[entryLength] = '/';
        std::memcpy(path + entryLength + 1, attribute, attributeLength + 1);
        const int fd = openat(folder_, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        struct stat status {};
        ssize_t length = -1;
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) length = ::read(fd, buffer_.data(), buffer_.size());
        close(fd);
        if (length < 0) return std::nullopt;
        std::string_view line(buffer_.data(), static_cast<std::size_t>(length));
        const std::size_t end = line.find('\n');
        if (end == std::string_view::npos && line.size() > longestLine) return std::nullopt;
        line = line.substr(0, end);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
        return line;
    }

    // A whole decimal number, or absent.
    std::optional<long long> number(const char* entry, const char* attribute) {
        auto line = text(entry, attribute);
        if (!line || line->empty()) return std::nullopt;
        long long value = 0;
        auto [end, error] = std::from_chars(line->data(), line->data() + line->size(), value);
        if (error != std::errc() || end != line->data() + line->size()) return std::nullopt;
        return value;
    }

private:
    int folder_;
    std::array<char, longestLine + 1> buffer_{};  // one byte more, to see a line that is too long
};

bool isSystemBattery(const std::string& name) { return name.starts_with("BAT") || name.starts_with("CMB"); }

// The entry as a battery; nothing when it is no battery, absent, or a device's.
std::optional<PowerSupplyBattery> readBattery(AttributeReader& attributes, const char* entry) {
    if (attributes.text(entry, "type") != "Battery") return std::nullopt;
    if (attributes.number(entry, "present") == 0) return std::nullopt;  // a missing file means present
    if (attributes.text(entry, "scope") == "Device") return std::nullopt;

    PowerSupplyBattery battery{entry, std::nullopt, std::nullopt, std::nullopt};
    // One family, the first that has both values; a later family is read
    // only when the one before lacks a value.
    auto family = [&](const char* now, const char* full) {
        auto current = attributes.number(entry, now);
        auto maximum = current ? attributes.number(entry, full) : std::nullopt;
        if (!maximum) return false;
        battery.current = current;
        battery.maximum = maximum;
        return true;
    };
    if (!family("charge_now", "charge_full") && !family("energy_now", "energy_full")) {
        if (auto capacity = attributes.number(entry, "capacity")) {
            battery.current = capacity;
            battery.maximum = 100;
        }
    }
    if (auto status = attributes.text(entry, "status")) battery.status = std::string(*status);
    return battery;
}

}  // namespace

std::vector<PowerSupplyBattery> PowerSupplyClass::readBatteries(const std::string& folder) {
    std::vector<PowerSupplyBattery> batteries;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return batteries;
    AttributeReader attributes(dirfd(dir));
    while (const dirent* item = readdir(dir)) {
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
        if (auto battery = readBattery(attributes, item->d_name)) batteries.push_back(std::move(*battery));
    }
    closedir(dir);
    std::sort(batteries.begin(), batteries.end(), [](const auto& a, const auto& b) {
        if (isSystemBattery(a.name) != isSystemBattery(b.name)) return isSystemBattery(a.name);
        return a.name < b.name;
    });
    return batteries;
}
