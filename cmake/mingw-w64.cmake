# Cross-compiling the Windows programs with Debian's mingw-w64 (x86-64, the -posix thread
# model, which std::thread needs), statically linked so that the .exe files need only the
# system's own DLLs. The tests run under wine, in a wine prefix of the build's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# wine64 is the loader of the wine64 package; the wine package adds `wine` on PATH.
find_program(PELMAR_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(PELMAR_WINE)
  # Never the user's ~/.wine; WINEDEBUG=-all keeps wine's own notes out of what is tested.
  set(PELMAR_WINE_PREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env WINEPREFIX=${PELMAR_WINE_PREFIX} WINEDEBUG=-all ${PELMAR_WINE})
endif()
