# A cross build for IBM Z (s390x, big-endian) with Debian's g++-s390x-linux-gnu; its programs and
# tests run under qemu-user, with the C library and runtime of the cross compiler's folder.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(P3GRAY_TRIPLET s390x-linux-gnu)
set(P3GRAY_MULTIARCH s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/${P3GRAY_TRIPLET})
