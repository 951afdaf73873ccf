# 32-bit ARM (hard float) with Debian's cross compiler and its multiarch :armhf libraries.
# Programs run through qemu-arm with the loader and C library of the multiarch libc6:armhf
# (under /lib); the cross compiler's own copy under /usr/arm-linux-gnueabihf is an older
# build that crashes threaded programs there, so qemu is given no -L prefix.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(LUMENFRAME_ARM_TRIPLE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${LUMENFRAME_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${LUMENFRAME_ARM_TRIPLE}-g++)

# Headers and libraries come from the :armhf packages; never from the build machine's own.
set(CMAKE_LIBRARY_ARCHITECTURE ${LUMENFRAME_ARM_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH / /usr/${LUMENFRAME_ARM_TRIPLE})

# pkg-config reads only the armhf .pc files, or it would hand out the x86 libraries.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${LUMENFRAME_ARM_TRIPLE}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)

# GCC notes that std::pair<uint64_t, uint64_t> is passed differently since GCC 7.1: it matters
# only when linking with objects from older compilers, which this build never does.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
