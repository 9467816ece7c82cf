# The table of programs (P3GRAY_PROGRAM_TABLE, in the top-level CMakeLists.txt) as the build's
# lists and as two configured files:
# - P3GRAY_PROGRAMS (every name, in the table's order), P3GRAY_CONVERTERS, P3GRAY_TEAM_PROGRAMS,
#   P3GRAY_GENERATORS, and for each program P3GRAY_<name>_KIND, _TEAM, _INPUT and _PAGE;
# - generated/program_list.h, the same for C++ (the interface library p3programlist);
# - programs.txt in the build folder, one program a line, for scripts: name, kind, team size,
#   input and manual page, parted by one space.
set(P3GRAY_PROGRAMS "")
set(P3GRAY_CONVERTERS "")
set(P3GRAY_TEAM_PROGRAMS "")
set(P3GRAY_GENERATORS "")
set(P3GRAY_PROGRAM_ENTRIES "")
set(P3GRAY_PROGRAM_LINES "")
foreach(row IN LISTS P3GRAY_PROGRAM_TABLE)
  string(STRIP "${row}" row)
  string(REGEX REPLACE " +" ";" fields "${row}")
  list(LENGTH fields count)
  if(NOT count EQUAL 5)
    message(FATAL_ERROR "P3GRAY_PROGRAM_TABLE: '${row}' is not name, kind, team, input and page")
  endif()
  list(GET fields 0 name)
  list(GET fields 1 kind)
  list(GET fields 2 team)
  list(GET fields 3 input)
  list(GET fields 4 page)
  if(NOT kind MATCHES "^(serial|fixed|team|generator)$")
    message(FATAL_ERROR "P3GRAY_PROGRAM_TABLE: ${name} has the kind '${kind}'")
  endif()
  list(APPEND P3GRAY_PROGRAMS ${name})
  if(kind STREQUAL "generator")
    list(APPEND P3GRAY_GENERATORS ${name})
  else()
    list(APPEND P3GRAY_CONVERTERS ${name})
  endif()
  if(kind STREQUAL "team")
    list(APPEND P3GRAY_TEAM_PROGRAMS ${name})
  endif()
  set(P3GRAY_${name}_KIND ${kind})
  set(P3GRAY_${name}_TEAM ${team})
  set(P3GRAY_${name}_INPUT ${input})
  set(P3GRAY_${name}_PAGE ${page})
  set(cxx_input "${input}")
  if(input STREQUAL "-")
    set(cxx_input "")
  endif()
  string(APPEND P3GRAY_PROGRAM_ENTRIES
         "    {\"${name}\", Kind::${kind}, ${team}, \"${cxx_input}\", \"${page}\"},\n")
  string(APPEND P3GRAY_PROGRAM_LINES "${name} ${kind} ${team} ${input} ${page}\n")
endforeach()

# configure_file ends the file with a newline of its own.
string(STRIP "${P3GRAY_PROGRAM_LINES}" P3GRAY_PROGRAM_LINES)
configure_file(${CMAKE_CURRENT_LIST_DIR}/program_list.h.in
               ${CMAKE_BINARY_DIR}/generated/program_list.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/programs.txt.in ${CMAKE_BINARY_DIR}/programs.txt @ONLY)
add_library(p3programlist INTERFACE)
target_include_directories(p3programlist INTERFACE ${CMAKE_BINARY_DIR}/generated)
