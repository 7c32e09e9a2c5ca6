# The arm64 (aarch64) Linux programs: 64-bit ARM boards under a 64-bit Linux.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PELMAR_CROSS_TRIPLET aarch64-linux-gnu)
set(PELMAR_DEB_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
