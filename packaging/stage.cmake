# Run by CPack once it has installed the files into its staging folder, before it makes the
# package: lays the files out as Debian's packages have them.
#
# - The programs are stripped of their symbols and of the compiler's .comment and .note sections,
#   as Debian's dh_strip does.
# - Every folder and program gets mode 0755 and every other file 0644, whatever the umask, as
#   Debian's dh_fixperms does.
# - Manual pages are compressed with gzip -9n (no name or time stamp, so the same page always
#   makes the same bytes). A page that is a symbolic link to another (grayomp16.1 -> grayomp.1)
#   becomes a link to that page's compressed file (grayomp16.1.gz -> grayomp.1.gz), as Debian's
#   dh_installman makes them.
# - The package's copyright file and its changelog (gzip'd, as changelog.gz, the name a package
#   whose version has no Debian revision uses) go into the documentation folder, and its lintian
#   overrides where lintian looks for them.
#
# The staging folder holds the package's files under CPACK_PACKAGING_INSTALL_PREFIX.
cmake_minimum_required(VERSION 3.25)

set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docdir "${root}/${CPACK_P3GRAY_DOCDIR}")
set(mandir "${root}/${CPACK_P3GRAY_MANDIR}")

function(gzip_file path)
  execute_process(COMMAND gzip -9nf "${path}" RESULT_VARIABLE failed ERROR_VARIABLE error)
  if(failed)
    message(FATAL_ERROR "gzip -9n ${path} failed: ${error}")
  endif()
endfunction()

file(GLOB programs "${root}/${CPACK_P3GRAY_BINDIR}/*")
foreach(program IN LISTS programs)
  execute_process(
    COMMAND "${CPACK_P3GRAY_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
    RESULT_VARIABLE failed ERROR_VARIABLE error)
  if(failed)
    message(FATAL_ERROR "strip ${program} failed: ${error}")
  endif()
endforeach()

# The changelog's latest entry must be this version's: a release without its entry is refused.
set(changelog "${CPACK_P3GRAY_PACKAGING_DIR}/changelog")
file(STRINGS "${changelog}" first LIMIT_COUNT 1)
if(NOT first MATCHES "^${CPACK_PACKAGE_NAME} \\(([^)]+)\\) ")
  message(FATAL_ERROR "${changelog}: the first line is not a Debian changelog entry: ${first}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL CPACK_PACKAGE_VERSION)
  message(FATAL_ERROR "${changelog}: the latest entry is for ${CMAKE_MATCH_1}, the package is "
                      "${CPACK_PACKAGE_VERSION}: add an entry for ${CPACK_PACKAGE_VERSION}")
endif()

# file(COPY), not file(INSTALL), which would put CPack's DESTDIR before the staging folder.
file(COPY "${CPACK_P3GRAY_PACKAGING_DIR}/copyright" "${changelog}" DESTINATION "${docdir}")
gzip_file("${docdir}/changelog")
file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
file(COPY_FILE "${CPACK_P3GRAY_PACKAGING_DIR}/lintian-overrides"
     "${root}/share/lintian/overrides/${CPACK_PACKAGE_NAME}")

file(GLOB pages "${mandir}/man*/*")
foreach(page IN LISTS pages)
  if(page MATCHES "\\.gz$")
    continue()
  elseif(IS_SYMLINK "${page}")
    file(READ_SYMLINK "${page}" target)
    file(REMOVE "${page}")
    file(CREATE_LINK "${target}.gz" "${page}.gz" SYMBOLIC)
    list(APPEND links "${page}.gz")
  else()
    gzip_file("${page}")
  endif()
endforeach()

# A link to a page that the package lacks would leave its program without a manual.
foreach(link IN LISTS links)
  if(NOT EXISTS "${link}")
    file(READ_SYMLINK "${link}" target)
    message(FATAL_ERROR "${link} names ${target}, which the package does not have")
  endif()
endforeach()

file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(entry IN LISTS entries)
  if(IS_SYMLINK "${entry}")
    continue()
  elseif(IS_DIRECTORY "${entry}" OR entry IN_LIST programs)
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
