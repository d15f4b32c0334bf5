# Cross-compiles xmltr.exe for 64-bit Windows with mingw-w64 (Debian:
# g++-mingw-w64-x86-64-posix), and runs the test programs under Wine:
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(XMLTR_MINGW_PREFIX x86_64-w64-mingw32)
# The posix flavour: the standard library's threads and mutexes need it.
set(CMAKE_C_COMPILER ${XMLTR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${XMLTR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${XMLTR_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${XMLTR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything linked in, so that a program runs alone: no libstdc++, libgcc or
# winpthread DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest runs every test program through Wine (see wine-run.sh), in the prefix
# that WINEPREFIX names (~/.wine when unset).
find_program(XMLTR_WINE NAMES wine)
if(XMLTR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine-run.lock)
endif()
