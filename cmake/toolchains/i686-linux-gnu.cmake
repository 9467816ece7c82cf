# A 32-bit x86 build with Debian's g++-i686-linux-gnu. An x86-64 kernel runs its programs and
# tests natively; they load the cross compiler's own C library, libstdc++ and libgomp (its
# dynamic loader and a search path into its folder, an old-style RPATH, which holds for the
# libraries' own dependencies too), so that no 32-bit runtime packages need to be installed beside
# it.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(P3GRAY_TRIPLET i686-linux-gnu)
set(P3GRAY_MULTIARCH i386-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,--dynamic-linker=/usr/${P3GRAY_TRIPLET}/lib/ld-linux.so.2 -Wl,-rpath,/usr/${P3GRAY_TRIPLET}/lib -Wl,--disable-new-dtags")
