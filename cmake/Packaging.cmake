# The Debian package of the suite, made by CPack's DEB generator: `cpack` in a build folder, or
# `make package` for the hardened `package` preset. It holds what `cmake --install` installs under
# /usr, whatever the build's own CMAKE_INSTALL_PREFIX, and, as Debian lays out a package, gzip'd
# manual pages and the package's copyright and changelog (packaging/, added by
# packaging/stage.cmake once CPack has installed the files).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME p3gray)
set(CPACK_PACKAGE_VENDOR "the p3gray developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converters of netpbm images (PPM, PGM, PBM, PAM) to gray")
# One paragraph, its lines of at most 79 characters, as the Description field shows them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Small command-line programs for netpbm images of every form: colour PPM, plain"
  "text (magic P3) or raw (P6, as netpbm and ImageMagick write it), gray PGM"
  "(P2, P5), black-and-white PBM (P1, P4) and PAM (P7): grayseq writes an"
  "image's gray image, as plain text, on one thread; grayomp, grayomp4,"
  "grayomp8, grayomp16 and grayomp32 with an OpenMP thread team, writing the same"
  "bytes; grayfixed within fixed static arrays, taking no heap memory; noisegen"
  "and stripegen write test images from a seed. Made for studying and"
  "benchmarking parallel image processing, and for piping images through shell"
  "tools: exact bytes, and failures that are reported instead of hidden.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "the p3gray developers <maintainers@users.noreply.c-seed-ccde0c63.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# For packaging/stage.cmake, which CPack runs with the variables of this file.
set(CPACK_P3GRAY_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(CPACK_P3GRAY_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_P3GRAY_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_P3GRAY_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_P3GRAY_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/stage.cmake)

include(CPack)

# The test: CPack makes the package from this build into the build folder, as `cpack` there would,
# and check-package.sh checks its fields and files and runs its programs from where dpkg -x
# unpacks them. Not in the race check's build, which runs only the parallel converters' tests,
# with the OpenMP tool that ThreadSanitizer needs to follow a thread team.
#
# A cross build registers both tests as skipped: the package's architecture, its dependencies and
# the run of its programs come from the build machine's dpkg and libraries, which belong to another
# processor than the programs.
if(P3GRAY_TESTS AND NOT P3GRAY_TSAN AND CMAKE_CROSSCOMPILING)
  foreach(test package_build package_contents)
    add_test(NAME ${test}
      COMMAND sh -c "echo \"skipped: a cross build for ${CMAKE_SYSTEM_PROCESSOR}: the build machine's dpkg and libraries are another processor's\"; exit 77")
    set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE 77)
  endforeach()
elseif(P3GRAY_TESTS AND NOT P3GRAY_TSAN)
  find_program(DPKG_DEB_EXECUTABLE dpkg-deb)
  find_program(DPKG_SHLIBDEPS_EXECUTABLE dpkg-shlibdeps)
  # CPack's DEB generator tells the programs among the files with `file`.
  find_program(FILE_EXECUTABLE file)
  if(DPKG_DEB_EXECUTABLE AND DPKG_SHLIBDEPS_EXECUTABLE AND FILE_EXECUTABLE)
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(package_dir ${CMAKE_BINARY_DIR})
    add_test(NAME package_build
      COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake -B ${package_dir})
    add_test(NAME package_contents
      COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/check-package.sh
              ${package_dir}/${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}_${arch}.deb ${PROJECT_VERSION}
              ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}/packaging/package-files.txt)
    set_tests_properties(package_build PROPERTIES FIXTURES_SETUP p3gray_package)
    set_tests_properties(package_contents PROPERTIES FIXTURES_REQUIRED p3gray_package)
  else()
    message(STATUS "p3gray: dpkg-deb, dpkg-shlibdeps or file not found: the Debian package is "
                   "not tested; install Debian's dpkg-dev and file to test it")
  endif()
endif()
