# Run by CPack on the staged tree before it is packed: adds what Debian asks of a package
# to what `cmake --install` puts there. The programs lose the compiler's .comment and
# .note sections, which the install's strip keeps (dh_strip removes them too); the manual
# pages are compressed with `gzip -9n` (no name, no time stamp: the same bytes every
# time); the licence becomes usr/share/doc/pelmar/copyright in the machine-readable
# copyright format, and the Debian changelog usr/share/doc/pelmar/changelog.Debian.gz; the
# systemd units pelmar@.service and pelmar@.timer go to usr/lib/systemd/system.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/pelmar")
if(NOT IS_DIRECTORY "${root}/bin")
  message(FATAL_ERROR "deb_files.cmake: no staged tree at ${root}")
endif()

function(gzip file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "deb_files.cmake: gzip ${file} failed")
  endif()
  file(CHMOD "${file}.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

file(GLOB programs "${root}/bin/*")
foreach(program IN LISTS programs)
  execute_process(
    COMMAND "${CPACK_PELMAR_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "deb_files.cmake: ${CPACK_PELMAR_STRIP} ${program} failed")
  endif()
endforeach()

file(GLOB pages "${root}/share/man/man*/*.[1-9]")
foreach(page IN LISTS pages)
  gzip("${page}")
endforeach()

# The licence's text after its copyright line is the licence paragraph; in the copyright
# format a blank line of it is written as " .".
file(STRINGS "${CPACK_PELMAR_LICENSE}" lines)
set(notice "")
set(text "")
foreach(line IN LISTS lines)
  if(notice STREQUAL "")
    if(line MATCHES "^Copyright \\(c\\) (.+)$")
      set(notice "${CMAKE_MATCH_1}")
    endif()
  elseif(line STREQUAL "")
    if(NOT text STREQUAL "")
      string(APPEND text " .\n")
    endif()
  else()
    string(APPEND text " ${line}\n")
  endif()
endforeach()
if(notice STREQUAL "" OR text STREQUAL "")
  message(FATAL_ERROR "deb_files.cmake: ${CPACK_PELMAR_LICENSE} holds no copyright line and licence")
endif()
file(WRITE "${doc}/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: pelmar\n"
  "\n"
  "Files: *\n"
  "Copyright: ${notice}\n"
  "License: Expat\n"
  "${text}")

# The systemd units for a board folder, beside the changelog in cmake/debian/.
get_filename_component(debian "${CPACK_PELMAR_CHANGELOG}" DIRECTORY)
foreach(unit IN ITEMS pelmar@.service pelmar@.timer)
  file(COPY "${debian}/${unit}" DESTINATION "${root}/lib/systemd/system"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()

configure_file("${CPACK_PELMAR_CHANGELOG}" "${doc}/changelog.Debian" COPYONLY)
gzip("${doc}/changelog.Debian")
file(CHMOD "${doc}/copyright" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
