# Cross build for 64-bit Windows with Debian's MinGW-w64 (GCC, posix threads).
# cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BGK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BGK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BGK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BGK_MINGW_TRIPLE}-windres)

# Search the MinGW tree for libraries and headers, never the host's; programs come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${BGK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthread linked in, so the executables need only Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
