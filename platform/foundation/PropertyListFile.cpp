#include "foundation/PropertyListFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "foundation/BinaryPropertyListShape.h"

namespace {

// A temporary file is "<file>.partial-XXXXXX", in the file's own folder.
constexpr std::string_view temporaryInfix = ".partial-";
constexpr std::string_view temporaryUniquePart = "XXXXXX";
// A writer whose temporary file is swept away before it locks it makes another.
constexpr int temporaryAttempts = 3;

struct XmlFree {
    void operator()(char* xml) const { plist_to_xml_free(xml); }
};

struct BinaryFree {
    void operator()(char* binary) const { plist_to_bin_free(binary); }
};

// Visits every value under the root, the root included, without recursion:
// libplist's own walks recurse per level. False, once what lies within the
// limit was visited, when the tree nests deeper.
template <class Visit>
bool walk(plist_t root, std::size_t maximumDepth, Visit visit) {
    std::vector<std::pair<plist_t, std::size_t>> pending{{root, 1}};
    bool within = true;
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > maximumDepth) {
            within = false;
            continue;
        }
        visit(node);
        const plist_type type = plist_get_node_type(node);
        if (type == PLIST_ARRAY) {
            for (uint32_t i = 0, n = plist_array_get_size(node); i < n; ++i)
                pending.emplace_back(plist_array_get_item(node, i), depth + 1);
        } else if (type == PLIST_DICT) {
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(node, &iter);
            for (;;) {
                plist_t value = nullptr;
                // Values only: libplist stops the process on a key whose
                // length disagrees with its characters.
                plist_dict_next_item(node, iter, nullptr, &value);
                if (!value) break;
                pending.emplace_back(value, depth + 1);
            }
            free(iter);
        }
    }
    return within;
}

bool nestsWithin(plist_t root, std::size_t maximumDepth) {
    return walk(root, maximumDepth, [](plist_t) {});
}

// libplist 2.2 keeps a text's length past a NUL character inside it, while its
// copies and every reader of C strings stop at the NUL. Each such text is cut
// at its NUL, so its length is the length of what is held.
void cutTextsAtNul(plist_t root) {
    walk(root, PropertyListFile::maximumDepth, [](plist_t node) {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        if (!text) return;
        const std::size_t held = strnlen(text, length);
        if (held == length) return;
        const std::string cut(text, held);
        plist_set_string_val(node, cut.c_str());
    });
}

// Whether the dictionary holds some key twice. libplist's binary reader keeps
// every entry, and lookups find the first; its XML reader keeps the last.
bool repeatsAKey(plist_t dictionary) {
    if (plist_get_node_type(dictionary) != PLIST_DICT || plist_dict_get_size(dictionary) < 2) return false;
    std::set<std::string, std::less<>> keys;
    bool repeated = false;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(dictionary, &iter);
    for (;;) {
        char* key = nullptr;
        plist_dict_next_item(dictionary, iter, &key, nullptr);
        if (!key) break;
        repeated = repeated || !keys.emplace(key).second;
        free(key);
    }
    free(iter);
    return repeated;
}

// A copy of the tree with only the first entry of each repeated key, the one
// lookups found. Recurses once per level, within maximumDepth.
plist_t firstEntriesOnly(plist_t node) {
    const plist_type type = plist_get_node_type(node);
    if (type == PLIST_ARRAY) {
        plist_t copy = plist_new_array();
        for (uint32_t i = 0, n = plist_array_get_size(node); i < n; ++i)
            plist_array_append_item(copy, firstEntriesOnly(plist_array_get_item(node, i)));
        return copy;
    }
    if (type != PLIST_DICT) return plist_copy(node);
    plist_t copy = plist_new_dict();
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iter, &key, &value);
        if (!key) break;
        if (!plist_dict_get_item(copy, key)) plist_dict_set_item(copy, key, firstEntriesOnly(value));
        free(key);
    }
    free(iter);
    return copy;
}

// Whether a date is not a number. libplist hands a date out in whole seconds
// only, and an ARM processor turns not-a-number into 0 seconds there (x86 into
// the lowest integer, which the year check below catches), so its XML writer
// would give such a date the year 2001. Only a date at 0 seconds is looked at
// closer: its own value, as the binary encoding holds it (the header, the
// date's marker, then its seconds as a big-endian double).
bool notANumberDate(plist_t node) {
    if (plist_get_node_type(node) != PLIST_DATE) return false;
    int32_t seconds = 0, microseconds = 0;
    plist_get_date_val(node, &seconds, &microseconds);
    if (seconds != 0 || microseconds != 0) return false;
    char* binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &binary, &length);
    const std::unique_ptr<char, BinaryFree> owned(binary);
    constexpr uint32_t secondsAt = 9;
    if (!binary || length < secondsAt + 8) return false;
    uint64_t bits = 0;
    for (uint32_t i = 0; i < 8; ++i) bits = bits << 8 | static_cast<unsigned char>(binary[secondsAt + i]);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return std::isnan(value);
}

// Whether every date of an XML encoding reads back as written. libplist writes
// a date as "<date>YYYY-MM-DDTHH:MM:SSZ</date>" but reads back only years 0 to
// 9999 that way, and writes a date it cannot format at all (not a number, or
// past the calendar's range) as "<date/>", which reads as 2001-01-01. Texts
// and keys are escaped, so "<date" only ever starts a date element.
bool datesReadBack(std::string_view xml) {
    constexpr std::string_view opening = "<date>";
    for (std::size_t at = xml.find("<date"); at != std::string_view::npos; at = xml.find("<date", at + 1)) {
        if (xml.substr(at, opening.size()) != opening) return false;
        const std::string_view value = xml.substr(at + opening.size());
        const std::size_t yearDigits = value.find('-');
        if (yearDigits == 0 || yearDigits > 4) return false;
        if (value.substr(0, yearDigits).find_first_not_of("0123456789") != std::string_view::npos) return false;
    }
    return true;
}

PlistPtr parseBytes(std::string_view bytes) {
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    return PlistPtr(root);
}

// A tree from a binary file whose UTF-16 keys may hold U+0000, made safe to
// read: libplist's XML writer stops each text at its NUL, and its XML reader
// gives every key the length of its characters. Only such files pay for this.
PlistPtr throughXml(PlistPtr tree) {
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(tree.get(), &xml, &length);
    if (!xml) return nullptr;
    std::unique_ptr<char, XmlFree> owned(xml);
    return parseBytes(std::string_view(xml, length));
}

std::string describeError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool writeAll(int fd, std::string_view content) {
    for (std::size_t written = 0; written < content.size();) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Temporary files of writers that died before their rename. A live writer
// holds a lock on its temporary file from just after making it until after the
// rename, so one whose lock can be taken belongs to nobody. The name is checked
// again under the lock, as the file may have been renamed meanwhile.
void sweepAbandonedTemporaries(const std::filesystem::path& target) {
    const std::string prefix = target.filename().string() + std::string(temporaryInfix);
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || name.size() != prefix.size() + temporaryUniquePart.size()) continue;
        const int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {}, named {};
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == opened.st_ino &&
            named.st_dev == opened.st_dev)
            unlinkat(dirFd, entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

// Makes the temporary file at `path`, its last characters replaced by a
// unique part, as open(2) makes any new file: 0644 less the process's umask.
// So the settings file is as private as the writer's other files, on every
// write: a process with umask 077 writes one that no one else reads.
int makeTemporary(std::string& path) {
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    for (int tries = 0; tries < 100; ++tries) {
        for (std::size_t i = path.size() - temporaryUniquePart.size(); i < path.size(); ++i) path[i] = letters[pick(random)];
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Outcome of one attempt to write through a temporary file.
enum class Attempt { written, swept, failed };

Attempt writeThroughTemporary(std::string_view content, const std::filesystem::path& hostPath, std::string& error) {
    std::string temporary = hostPath.string();
    temporary += temporaryInfix;
    temporary += temporaryUniquePart;
    const int fd = makeTemporary(temporary);
    if (fd < 0) {
        error = describeError("cannot make a temporary file beside it");
        return Attempt::failed;
    }
    struct stat status {};
    if (flock(fd, LOCK_EX) != 0 || fstat(fd, &status) != 0) {
        error = describeError("cannot lock its temporary file");
        ::unlink(temporary.c_str());
        ::close(fd);
        return Attempt::failed;
    }
    if (status.st_nlink == 0) {  // another writer's sweep came between making and locking
        ::close(fd);
        return Attempt::swept;
    }
    const char* failedStep = nullptr;
    if (!writeAll(fd, content)) failedStep = "cannot write its temporary file";
    else if (fsync(fd) != 0) failedStep = "cannot flush its temporary file to disk";
    else if (std::rename(temporary.c_str(), hostPath.c_str()) != 0) failedStep = "cannot rename its temporary file over it";
    if (failedStep) {
        error = describeError(failedStep);
        ::unlink(temporary.c_str());
    }
    ::close(fd);  // gives up the lock, after the rename
    return failedStep ? Attempt::failed : Attempt::written;
}

}  // namespace

PlistPtr PropertyListFile::parse(std::string_view bytes) {
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (bytes.starts_with(byteOrderMark)) bytes.remove_prefix(byteOrderMark.size());
    if (bytes.empty() || bytes.size() > maximumSize) return nullptr;

    const bool binary = plist_is_binary(bytes.data(), static_cast<uint32_t>(bytes.size()));
    bool keysMayHoldNul = false;
    bool textsMayHoldNul = false;
    if (binary) {
        // The binary reader recurses and expands shared references: the shape
        // is checked before it runs.
        auto shape = BinaryPropertyListShape::of(bytes, maximumDepth, maximumValues);
        if (!shape) return nullptr;
        keysMayHoldNul = textsMayHoldNul = shape->utf16HoldsNul;
    } else {
        textsMayHoldNul = std::memchr(bytes.data(), '\0', bytes.size()) != nullptr;
    }

    PlistPtr tree = parseBytes(bytes);
    if (!tree) return nullptr;
    // The XML reader does not recurse, and its tree holds no more values than
    // the bytes allow; the depth is checked before anything that recurses
    // (libplist's writer) meets the tree.
    if (!binary && !nestsWithin(tree.get(), maximumDepth)) return nullptr;
    if (keysMayHoldNul) tree = throughXml(std::move(tree));
    if (tree && textsMayHoldNul) cutTextsAtNul(tree.get());
    return tree;
}

PlistPtr PropertyListFile::read(const std::filesystem::path& hostPath) { return read(hostPath.c_str()); }

PlistPtr PropertyListFile::read(const char* hostPath) {
    // Non-blocking, so a FIFO in the file's place gives nothing at once.
    const int fd = ::open(hostPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status {};
    bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
              static_cast<uint64_t>(status.st_size) <= maximumSize;
    std::string bytes;
    if (ok) {
        // Room for one byte more than the size: a file that grew since is read
        // on, up to one byte past the limit, which parse then refuses.
        bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
        std::size_t total = 0;
        for (;;) {
            if (total == bytes.size()) {
                if (bytes.size() > maximumSize) break;
                bytes.resize(maximumSize + 1);
            }
            const ssize_t n = ::read(fd, bytes.data() + total, bytes.size() - total);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            total += static_cast<std::size_t>(n);
        }
        bytes.resize(total);
    }
    ::close(fd);
    return ok ? parse(bytes) : nullptr;
}

std::optional<std::string> PropertyListFile::encode(PlistNode root, std::string* error) {
    auto fail = [error](std::string why) -> std::optional<std::string> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (!root) return fail("there is nothing to write");
    bool repeatedKeys = false, badDate = false;
    if (!walk(root.get(), maximumDepth, [&](plist_t node) {
            repeatedKeys = repeatedKeys || repeatsAKey(node);
            badDate = badDate || notANumberDate(node);
        }))
        return fail("its values nest deeper than " + std::to_string(maximumDepth) + " levels, which no reader accepts");
    if (badDate) return fail("it holds a date that is not a number, which its XML form cannot hold");
    // A repeated key is written once, with the value that was read, so the file
    // reads back as it was seen in every encoding.
    const PlistPtr firstEntries(repeatedKeys ? firstEntriesOnly(root.get()) : nullptr);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(firstEntries ? firstEntries.get() : root.get(), &xml, &length);
    if (!xml) return fail("it cannot be encoded as XML");
    const std::unique_ptr<char, XmlFree> owned(xml);
    if (!datesReadBack(std::string_view(xml, length)))
        return fail("it holds a date outside the years 0 to 9999, which its XML form cannot hold");
    if (length > maximumSize)
        return fail("it would take " + std::to_string(length) + " bytes, more than the " + std::to_string(maximumSize) +
                    " that readers accept");
    return std::string(xml, length);
}

bool PropertyListFile::writeAtomically(PlistNode root, const std::filesystem::path& hostPath, std::string* error) {
    std::string reason;
    const std::optional<std::string> content = encode(root, &reason);
    if (content) {
        sweepAbandonedTemporaries(hostPath);
        for (int attempt = 0; attempt < temporaryAttempts; ++attempt) {
            const Attempt outcome = writeThroughTemporary(*content, hostPath, reason);
            if (outcome == Attempt::written) return true;
            if (outcome == Attempt::failed) break;
            reason = "its temporary files were taken away by other writers";
        }
    }
    if (error) *error = reason;
    return false;
}
