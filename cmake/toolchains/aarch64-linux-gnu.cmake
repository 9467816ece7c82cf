# A cross build for 64-bit ARM with Debian's g++-aarch64-linux-gnu; its programs and tests run
# under qemu-user, with the C library and runtime of the cross compiler's folder.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(P3GRAY_TRIPLET aarch64-linux-gnu)
set(P3GRAY_MULTIARCH aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${P3GRAY_TRIPLET})
