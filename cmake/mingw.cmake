# Cross-compiling for Windows with mingw-w64 (the posix thread model).
# BRIMVALE_MINGW_TARGET names the target: i686-w64-mingw32 (the shipped 32-bit
# program) or x86_64-w64-mingw32 (the build the tests run under wine64). The
# presets set it; CMake reads this file again for its own test projects, which
# receive the variable through CMAKE_TRY_COMPILE_PLATFORM_VARIABLES.
if(NOT BRIMVALE_MINGW_TARGET)
  set(BRIMVALE_MINGW_TARGET "$ENV{BRIMVALE_MINGW_TARGET}")
endif()
if(NOT BRIMVALE_MINGW_TARGET MATCHES "^(i686|x86_64)-w64-mingw32$")
  message(FATAL_ERROR "BRIMVALE_MINGW_TARGET must be i686-w64-mingw32 or x86_64-w64-mingw32, "
                      "not \"${BRIMVALE_MINGW_TARGET}\"")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRIMVALE_MINGW_TARGET)
string(REGEX MATCH "^[^-]+" BRIMVALE_MINGW_CPU "${BRIMVALE_MINGW_TARGET}")

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${BRIMVALE_MINGW_CPU})
set(CMAKE_C_COMPILER ${BRIMVALE_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRIMVALE_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${BRIMVALE_MINGW_TARGET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${BRIMVALE_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Static runtime (libgcc, libstdc++, winpthread): the exe needs no DLL beyond Windows' own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The shipped build carries no symbols.
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-s")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
