# What the cross toolchains share: Debian's cross compiler for the triplet P3GRAY_TRIPLET, and the
# search for libraries and packages in that triplet's folders alone, where Debian's multiarch
# packages (libgtest-dev:ARCH) put them, so that nothing of the build machine's own is linked.
# Each toolchain file sets CMAKE_SYSTEM_PROCESSOR, P3GRAY_TRIPLET and P3GRAY_MULTIARCH and includes
# this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${P3GRAY_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${P3GRAY_TRIPLET}-g++)

# The cross compiler's own folder (its C library, libstdc++ and libgomp), then the system's
# multiarch folders for P3GRAY_MULTIARCH (Debian's name of the architecture's triplet):
# /usr/lib/MULTIARCH for the libraries and package configurations, /usr/include for the headers,
# which every architecture shares.
set(CMAKE_LIBRARY_ARCHITECTURE ${P3GRAY_MULTIARCH})
set(CMAKE_FIND_ROOT_PATH /usr/${P3GRAY_TRIPLET} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
