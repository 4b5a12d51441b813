/*
 * Closes the descriptor held, if any, before taking the next.
 */
#include "FileDescriptor.h"

#include <unistd.h>

void FileDescriptor::reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
}
