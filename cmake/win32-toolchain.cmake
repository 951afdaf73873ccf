# 64-bit Windows with Debian's mingw-w64 cross compiler, its tests under Wine.
# The -posix compiler: GoogleTest's threading needs the C++ threads of its POSIX thread
# model. Programs link statically, so Wine finds no run-time DLL missing.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LUMENFRAME_WIN32_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LUMENFRAME_WIN32_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMENFRAME_WIN32_TRIPLE}-g++-posix)

# Headers and libraries of the mingw-w64 runtime only; programs (python3, wine) of the host.
set(CMAKE_FIND_ROOT_PATH /usr/${LUMENFRAME_WIN32_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The prefix and its drives come from the tests' environment (tests/win32/).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
