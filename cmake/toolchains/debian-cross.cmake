# A cross build with clang for another Debian architecture, against that
# architecture's own packages installed side by side through multiarch
# (`scripts/setup.sh --arch NAME` installs them): the libraries and their
# pkg-config files lie in /usr/lib/TRIPLE, the headers in /usr/include, and
# Debian's cross binutils and libstdc++ (from g++-TRIPLE) do the linking.
# The programs run under qemu-user: at build time (the test lists) through the
# emulator named here, and as child processes through binfmt_misc.
macro(debian_cross processor triple emulator)
  set(CMAKE_SYSTEM_NAME Linux)
  set(CMAKE_SYSTEM_PROCESSOR ${processor})
  set(CMAKE_LIBRARY_ARCHITECTURE ${triple})
  set(CMAKE_C_COMPILER clang)
  set(CMAKE_CXX_COMPILER clang++)
  set(CMAKE_C_COMPILER_TARGET ${triple})
  set(CMAKE_CXX_COMPILER_TARGET ${triple})
  # No fused multiply-adds: a device kind differs from the native build only in
  # its types, not in how one expression rounds (arm64 would fuse a*b+c).
  set(CMAKE_C_FLAGS_INIT "-ffp-contract=off")
  set(CMAKE_CXX_FLAGS_INIT "-ffp-contract=off")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${emulator})
  # Only the target's pkg-config files (and the architecture-independent ones).
  set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${triple}/pkgconfig:/usr/share/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endmacro()
