# Cross build for 32-bit ARM devices (Debian's armhf: ARMv7, hard float).
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
debian_cross(arm arm-linux-gnueabihf qemu-arm)
