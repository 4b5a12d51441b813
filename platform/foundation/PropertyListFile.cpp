#include "foundation/PropertyListFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// How deep containers may nest. Settings and descriptions are two or three levels
// deep; libplist's writer and XML reader recurse per level.
constexpr std::size_t maximumDepth = 256;

bool nestsWithin(plist_t root, std::size_t limit) {
    std::vector<std::pair<plist_t, std::size_t>> pending{{root, 1}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > limit) return false;
        const plist_type type = plist_get_node_type(node);
        if (type == PLIST_ARRAY) {
            for (uint32_t i = 0, n = plist_array_get_size(node); i < n; ++i)
                pending.emplace_back(plist_array_get_item(node, i), depth + 1);
        } else if (type == PLIST_DICT) {
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(node, &iter);
            for (;;) {
                plist_t value = nullptr;
                plist_dict_next_item(node, iter, nullptr, &value);  // values only: see below
                if (!value) break;
                pending.emplace_back(value, depth + 1);
            }
            free(iter);
        }
    }
    return true;
}

PlistPtr parseBytes(std::string_view bytes) {
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    return PlistPtr(root);
}

}  // namespace

PlistPtr PropertyListFile::parse(std::string_view bytes) {
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (bytes.starts_with(byteOrderMark)) bytes.remove_prefix(byteOrderMark.size());
    if (bytes.empty() || bytes.size() > maximumSize) return nullptr;
    PlistPtr tree = parseBytes(bytes);
    if (!tree || !nestsWithin(tree.get(), maximumDepth)) return nullptr;
    if (!plist_is_binary(bytes.data(), static_cast<uint32_t>(bytes.size()))) return tree;

    // The binary reader can make a text whose recorded length disagrees with its
    // characters (a UTF-16 key holding U+0000), and libplist's key reader then
    // stops the process on an assertion. A trip through XML gives every text its
    // real length.
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(tree.get(), &xml, &length);
    if (!xml) return nullptr;
    PlistPtr normalised = parseBytes(std::string_view(xml, length));
    plist_to_xml_free(xml);
    return normalised;
}

PlistPtr PropertyListFile::read(const std::filesystem::path& hostPath) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(hostPath, error)) return nullptr;
    auto size = std::filesystem::file_size(hostPath, error);
    if (error || size > maximumSize) return nullptr;
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) return nullptr;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return nullptr;
    return parse(bytes);
}

bool PropertyListFile::writeAtomically(PlistNode root, const std::filesystem::path& hostPath) {
    if (!root) return false;
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (!xml) return false;
    std::string content(xml, length);
    plist_to_xml_free(xml);

    std::string temporary = hostPath.string() + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    bool ok = fchmod(fd, 0644) == 0;
    for (std::size_t written = 0; ok && written < content.size();) {
        ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) ok = false;
        else written += static_cast<std::size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temporary.c_str(), hostPath.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}
