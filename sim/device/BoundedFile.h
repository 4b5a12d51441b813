#pragma once
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

// The whole text of a file the user names, when it is a regular file no larger
// than a bound: opened without waiting on a FIFO, a folder or a device refused
// before anything is read, and a file that grows while it is read caught by
// reading one byte past the bound. Callers word the failure in their own terms.
class BoundedFile {
public:
    enum class Problem { cannotOpen, notRegularFile, tooLarge, cannotRead };

    struct Error : std::runtime_error {
        // what() is the system's reason for cannotOpen and cannotRead, else empty.
        Error(Problem problem, const std::string& reason) : std::runtime_error(reason), problem(problem) {}
        Problem problem;
    };

    static std::string read(const std::filesystem::path& file, std::size_t largest);
};
