# Part of `cmake --install`, run before anything is installed: writes the folders on the
# way to each destination that are not there yet, one a line, to the file that the
# environment's PELMAR_NEW_FOLDERS names, so that `make uninstall` can remove the folders
# the install made, once they are empty, and no other. Without PELMAR_NEW_FOLDERS (a
# package build, a plain `cmake --install`) it does nothing. Expects pelmar_install_dirs,
# relative to the install prefix or absolute.
if(NOT DEFINED ENV{PELMAR_NEW_FOLDERS})
  return()
endif()
set(new_folders "")
foreach(dir IN LISTS pelmar_install_dirs)
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  cmake_path(SET dir NORMALIZE "$ENV{DESTDIR}${dir}")
  string(REGEX REPLACE "(.)/+$" "\\1" dir "${dir}")
  while(NOT EXISTS "${dir}" AND NOT IS_SYMLINK "${dir}")
    list(APPEND new_folders "${dir}")
    get_filename_component(parent "${dir}" DIRECTORY)
    if(parent STREQUAL dir OR parent STREQUAL "")
      break()
    endif()
    set(dir "${parent}")
  endwhile()
endforeach()
list(REMOVE_DUPLICATES new_folders)
list(JOIN new_folders "\n" text)
if(NOT text STREQUAL "")
  string(APPEND text "\n")
endif()
file(WRITE "$ENV{PELMAR_NEW_FOLDERS}" "${text}")
