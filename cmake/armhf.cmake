# The armhf Linux programs: 32-bit ARM (ARMv7, hard float) under a 32-bit Linux, on boards
# of that kind and on 64-bit boards that run a 32-bit system.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(PELMAR_CROSS_TRIPLET arm-linux-gnueabihf)
set(PELMAR_DEB_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
