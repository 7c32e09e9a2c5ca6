# Part of `cmake --install`: puts the installed example folder's path in the installed
# manual pages in place of @PELMAR_EXAMPLES_DIR@. Expects pelmar_man_dir and
# pelmar_examples_dir, relative to the install prefix or absolute.
foreach(dir pelmar_man_dir pelmar_examples_dir)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
file(GLOB pages "$ENV{DESTDIR}${pelmar_man_dir}/pelmar*.1")
foreach(page IN LISTS pages)
  file(READ "${page}" text)
  string(FIND "${text}" "@PELMAR_EXAMPLES_DIR@" at)
  if(at GREATER_EQUAL 0)
    # A path in a manual page: its hyphens are written \-.
    string(REPLACE "-" "\\-" path "${pelmar_examples_dir}")
    string(REPLACE "@PELMAR_EXAMPLES_DIR@" "${path}" text "${text}")
    file(WRITE "${page}" "${text}")
  endif()
endforeach()
