# Cross-compiling for 64-bit Windows with Debian's MinGW-w64, in the POSIX thread model that
# std::thread needs (g++-mingw-w64-x86-64-posix). scripts/build-windows uses this file; it
# works for any CMake project, such as the image libraries that script builds first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

# Libraries, headers and packages come from the target's root and from the folders given in
# KELVRA_MINGW_PREFIX (the cross-built libraries); programs from the build machine.
set(KELVRA_MINGW_PREFIX "" CACHE PATH "Folders with libraries cross-built for this toolchain")
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet} ${KELVRA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under wine, in a prefix of the build's own, with no installers of
# its own (Mono, Gecko) and no debug output.
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=" wine)

# zlib's static archive, not its import library: the programs link statically (see
# CMakeLists.txt) and need no DLL but those of Windows.
set(ZLIB_USE_STATIC_LIBS ON)

# Debian's JUCE package (module sources, CMake functions and the native juceaide, which runs
# as it is in a cross build) lies outside the target's root, where the rules above hide it.
if(NOT JUCE_DIR)
    file(GLOB juce_config_dirs LIST_DIRECTORIES true /usr/lib/*/cmake/JUCE-*)
    list(GET juce_config_dirs 0 juce_config_dir)
    set(JUCE_DIR "${juce_config_dir}" CACHE PATH "Debian's JUCE package configuration")
endif()
