# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers, in
# their posix thread model (std::thread needs it; the win32 model has none).
# The libraries come from tools/windows-deps, built with this same file; the
# tests run under Wine through CMAKE_CROSSCOMPILING_EMULATOR.
#   cmake --preset windows        (or -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake)
# DATVISTA_WINDOWS_DEPS (cache or environment) names the deps folder;
# build/windows-deps beside this file's folder by default.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DATVISTA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DATVISTA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DATVISTA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${DATVISTA_MINGW_TRIPLET}-windres)

# libgcc, libstdc++ and winpthread linked in: the exe needs only the DLLs
# every Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

if(NOT DATVISTA_WINDOWS_DEPS)
  if(DEFINED ENV{DATVISTA_WINDOWS_DEPS} AND NOT "$ENV{DATVISTA_WINDOWS_DEPS}" STREQUAL "")
    set(DATVISTA_WINDOWS_DEPS "$ENV{DATVISTA_WINDOWS_DEPS}")
  else()
    get_filename_component(DATVISTA_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps" ABSOLUTE)
  endif()
endif()
set(DATVISTA_WINDOWS_DEPS "${DATVISTA_WINDOWS_DEPS}" CACHE PATH "The folder tools/windows-deps fills")
# try_compile projects read this file again: they get the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DATVISTA_WINDOWS_DEPS)

# Each library has a prefix of its own, <package>-<version>, finished once it
# holds the stamp .recipe; a half-built one is not looked in.
file(GLOB DATVISTA_WINDOWS_STAMPS "${DATVISTA_WINDOWS_DEPS}/*/.recipe")
set(DATVISTA_WINDOWS_PREFIXES "")
foreach(stamp IN LISTS DATVISTA_WINDOWS_STAMPS)
  get_filename_component(prefix "${stamp}" DIRECTORY)
  list(APPEND DATVISTA_WINDOWS_PREFIXES "${prefix}")
endforeach()
if(NOT DATVISTA_WINDOWS_PREFIXES AND NOT CMAKE_IN_TRY_COMPILE)
  message(WARNING "No library built in ${DATVISTA_WINDOWS_DEPS} yet: tools/windows-deps builds them")
endif()

# find_* look in the MinGW sysroot and the deps only, never in the host's
# /usr (its headers and libraries are Linux ones); programs are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${DATVISTA_MINGW_TRIPLET} ${DATVISTA_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test executables run under Wine, in a prefix of the build's own (made by
# tools/run-windows with wineboot), quietly, without Mono or Gecko.
set(DATVISTA_WINEPREFIX "${DATVISTA_WINDOWS_DEPS}/wineprefix")
set(CMAKE_CROSSCOMPILING_EMULATOR
  /usr/bin/env WINEPREFIX=${DATVISTA_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine)
