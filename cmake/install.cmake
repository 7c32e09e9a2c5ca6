# What `cmake --install` puts under the prefix: the three programs, their manual pages
# and the example folder (and, for `make install`, the list of the folders it makes).
include(GNUInstallDirs)

# First, before a file is in place: which of the destinations' folders the install makes.
set(pelmar_install_dirs
  ${CMAKE_INSTALL_BINDIR}
  ${CMAKE_INSTALL_MANDIR}/man1
  ${CMAKE_INSTALL_DATAROOTDIR}/doc/pelmar/examples)
install(CODE "set(pelmar_install_dirs \"${pelmar_install_dirs}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_folders.cmake)

install(TARGETS pelmar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET pelmar-view)
  install(TARGETS pelmar-view RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS pelmar-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES
  ${PROJECT_SOURCE_DIR}/man/pelmar.1
  ${PROJECT_SOURCE_DIR}/man/pelmar-check.1
  ${PROJECT_SOURCE_DIR}/man/pelmar-view.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/example/
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/pelmar/examples)
# The manual pages name the example folder where it is installed, under the prefix of the
# install itself (a package's /usr, or the prefix given to `cmake --install`).
install(CODE "set(pelmar_man_dir \"${CMAKE_INSTALL_MANDIR}/man1\")
set(pelmar_examples_dir \"${CMAKE_INSTALL_DATAROOTDIR}/doc/pelmar/examples\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/man_examples.cmake)
