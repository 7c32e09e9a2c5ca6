# The Debian package that `make package` builds with CPack: whatever `cmake --install`
# puts under /usr, the programs stripped, plus what Debian asks of every package
# (cmake/deb_files.cmake adds it to the staged tree).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelmar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "The pelmar authors <pelmar@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "support-board bulletin writer for bulletin-board systems")
# Read here: CPack would escape the quotes of a description file for XML.
file(READ ${CMAKE_CURRENT_LIST_DIR}/debian/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A Debian revision, so that the Debian changelog belongs in the package (the entry in
# cmake/debian/changelog names the same version).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_CROSSCOMPILING AND PELMAR_DEB_ARCH)
  # A package of an ARM build is of the target's architecture (CPack would take the host's),
  # and dpkg-shlibdeps finds the target's libraries, and their symbols files, in the
  # sysroot (tools/arm_sysroot.sh), which dpkg's own database knows nothing of.
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${PELMAR_DEB_ARCH})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${PELMAR_SYSROOT}/usr/lib/${PELMAR_CROSS_TRIPLET} ${PELMAR_SYSROOT}/lib/${PELMAR_CROSS_TRIPLET})
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_files.cmake)
# Read by deb_files.cmake.
set(CPACK_PELMAR_STRIP ${CMAKE_STRIP})
set(CPACK_PELMAR_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PELMAR_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/debian/changelog)
include(CPack)

# The set-up script that every make target starts with, against stand-ins for apt-get.
# And in the release tree, the package as built from that tree, and `make install` with
# `make uninstall`, which use it too: each tree's tests look at that tree alone.
if(BUILD_TESTING)
  add_test(NAME pelmar.Setup
    COMMAND sh ${PROJECT_SOURCE_DIR}/tools/setup_test.sh ${PROJECT_SOURCE_DIR})
endif()
if(BUILD_TESTING AND CMAKE_BUILD_TYPE STREQUAL "Release"
   AND PROJECT_BINARY_DIR STREQUAL "${PROJECT_SOURCE_DIR}/build/release")
  add_test(NAME pelmar.Package
    COMMAND sh ${PROJECT_SOURCE_DIR}/tools/package_test.sh
            ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  add_test(NAME pelmar.InstallUninstall
    COMMAND sh ${PROJECT_SOURCE_DIR}/tools/uninstall_test.sh ${PROJECT_SOURCE_DIR})
  add_test(NAME pelmar.InstallDestdir
    COMMAND sh ${PROJECT_SOURCE_DIR}/tools/destdir_test.sh ${PROJECT_SOURCE_DIR})
  add_test(NAME pelmar.NightlyCron
    COMMAND sh ${PROJECT_SOURCE_DIR}/tools/cron_test.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(pelmar.Package pelmar.InstallUninstall pelmar.InstallDestdir
                       pelmar.NightlyCron PROPERTIES
    RESOURCE_LOCK release_tree)
  set_tests_properties(pelmar.Package PROPERTIES SKIP_RETURN_CODE 77)
endif()
# An ARM tree's package, its programs run under qemu (tools/qemu_binfmt.sh) and compared
# with those of the x86-64 release tree.
if(BUILD_TESTING AND CMAKE_CROSSCOMPILING AND PELMAR_DEB_ARCH
   AND PROJECT_BINARY_DIR STREQUAL "${PROJECT_SOURCE_DIR}/build/${PELMAR_DEB_ARCH}")
  add_test(NAME pelmar.Package
    COMMAND sh ${PROJECT_SOURCE_DIR}/tools/package_test.sh
            ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
            ${PROJECT_SOURCE_DIR}/build/release ${PELMAR_SYSROOT})
  set_tests_properties(pelmar.Package PROPERTIES SKIP_RETURN_CODE 77)
endif()
