/*
 * Publishes the address by writing a sibling file and renaming it over the real name, so a reader
 * finds either the old line or the whole new one. The object's lifetime is the file's: the
 * constructor writes it and the destructor takes it away.
 */
#include "AddressFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

std::optional<std::string> AddressFile::read(const Device& device) {
    std::ifstream in(path(device));
    std::string address;
    if (!std::getline(in, address) || address.empty()) return std::nullopt;
    return address;
}

AddressFile::AddressFile(const Device& device, std::string address) : file_(path(device)), address_(std::move(address)) {
    // A leftover from an interrupted run has to go first, or O_EXCL would make the open fail.
    const fs::path written = file_.string() + ".new";
    ::unlink(written.c_str());
    // Made with its mode, never widened after: no one else can open it
    // between its making and its first byte.
    const int fd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw DeviceError("cannot write " + written.string() + ": " + std::strerror(errno));
    const std::string line = address_ + "\n";
    const bool whole = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    std::error_code error;
    if (whole) fs::rename(written, file_, error);
    if (!whole || error) {
        ::unlink(written.c_str());
        // After a short write no rename was tried, so `error` is clear and the message names no
        // cause.
        throw DeviceError("cannot write " + file_.string() + (error ? ": " + error.message() : std::string()));
    }
}

AddressFile::~AddressFile() {
    std::ifstream in(file_);
    std::string address;
    // Another run's address differs from this one, and its file stays.
    if (std::getline(in, address) && address == address_) ::unlink(file_.c_str());
}
