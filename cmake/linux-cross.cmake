# Cross-compiling for an ARM Linux with Debian's cross compiler of PELMAR_CROSS_TRIPLET
# (g++-aarch64-linux-gnu, g++-arm-linux-gnueabihf). The compiler's own tree has the C and
# C++ libraries; the target's other libraries (libansilove and libpng for pelmar-view,
# Google Benchmark) come from the sysroot that tools/arm_sysroot.sh unpacks from the
# target's packages into build/sysroot/PELMAR_DEB_ARCH. The tests run under qemu-user with
# that sysroot as the root of the target's libraries. Included by cmake/arm64.cmake and
# cmake/armhf.cmake, which name the target.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${PELMAR_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PELMAR_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${PELMAR_CROSS_TRIPLET})

get_filename_component(PELMAR_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build/sysroot/${PELMAR_DEB_ARCH}"
                       ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${PELMAR_CROSS_TRIPLET} ${PELMAR_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The sysroot's libraries need others of the sysroot (libansilove needs libgd), which the
# linker looks for only where it is told.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,-rpath-link,${PELMAR_SYSROOT}/usr/lib/${PELMAR_CROSS_TRIPLET}:${PELMAR_SYSROOT}/lib/${PELMAR_CROSS_TRIPLET}")

# The ARM programs run under qemu-user (qemu-user-static) with the sysroot's loader and
# libraries (tools/qemu_run.sh); a test that starts a program as a child needs the kernel to
# hand ARM programs to qemu as well (tools/qemu_binfmt.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR
    sh ${CMAKE_CURRENT_LIST_DIR}/../tools/qemu_run.sh ${PELMAR_DEB_ARCH} ${PELMAR_SYSROOT})
