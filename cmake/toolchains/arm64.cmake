# Cross build for 64-bit ARM devices (Debian's arm64).
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
debian_cross(aarch64 aarch64-linux-gnu qemu-aarch64)
