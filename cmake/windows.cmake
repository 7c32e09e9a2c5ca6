# The Windows programs as they go into the zip: each with a version resource (product name,
# version, description, copyright, from the project and LICENSE), stripped, and linked
# without a time stamp, so that the same sources give the same .exe files byte for byte.
enable_language(RC)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE PELMAR_RC_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright \\(c\\) [0-9, -]+ " "" PELMAR_RC_AUTHORS "${PELMAR_RC_COPYRIGHT}")
if(NOT PELMAR_RC_COPYRIGHT OR PELMAR_RC_AUTHORS STREQUAL PELMAR_RC_COPYRIGHT)
  message(FATAL_ERROR "pelmar: LICENSE holds no line \"Copyright (c) YEAR NAME\"")
endif()
string(APPEND PELMAR_RC_COPYRIGHT "; MIT licence")
set(PELMAR_RC_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
if(PROJECT_VERSION_PATCH)
  set(PELMAR_RC_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
endif()
foreach(entry IN ITEMS
    "pelmar|writes the support-board bulletin of a bulletin-board system"
    "pelmar-check|explains which boards a run of pelmar lists, and why not the others"
    "pelmar-view|shows pelmar's display files as callers see them")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 PELMAR_RC_PROGRAM)
  # Task Manager shows the description as the program's name: it starts with the name.
  list(GET entry 1 PELMAR_RC_DESCRIPTION)
  string(PREPEND PELMAR_RC_DESCRIPTION "${PELMAR_RC_PROGRAM}: ")
  set(rc ${PROJECT_BINARY_DIR}/${PELMAR_RC_PROGRAM}.rc)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/windows_version.rc.in ${rc} @ONLY)
  target_sources(${PELMAR_RC_PROGRAM} PRIVATE ${rc})
  target_link_options(${PELMAR_RC_PROGRAM} PRIVATE -s -Wl,--no-insert-timestamp)
endforeach()

# The Windows build's tests, run under wine through CMAKE_CROSSCOMPILING_EMULATOR (see
# cmake/mingw-w64.cmake): the units that do not need POSIX, and the runs of pelmar.exe
# that Windows changes. What is POSIX by nature (mounts, another user, limits, terminals,
# flock) is tested on Linux alone; CONTRIBUTING.md lists it.
if(NOT BUILD_TESTING)
  return()
endif()
add_executable(pelmar_windows_test
  src/testing/temp_dir.cc
  src/testing/temp_dir_win32.cc
  src/testing/boards.cc
  src/files/trust_test.cc
  src/files/windows_file_name_test.cc
  src/text/line_reader_test.cc
  src/text/text_pieces_test.cc
  src/config/config_test.cc
  src/select/select_test.cc
  src/select/area_matcher_test.cc
  src/stage/stage_test.cc
  src/display/frame_test.cc
  src/display/pagination_test.cc
  src/run/windows_e2e_test.cc
  src/view/example_output_e2e_test.cc
  src/view/windows_view_e2e_test.cc
  src/check/example_report_e2e_test.cc
)
target_link_libraries(pelmar_windows_test PRIVATE pelmar_core GTest::gtest GTest::gtest_main)
target_include_directories(pelmar_windows_test PRIVATE src)
target_compile_definitions(pelmar_windows_test PRIVATE
  PELMAR_BINARY="pelmar.exe"
  PELMAR_VIEW_BINARY="pelmar-view.exe"
  PELMAR_CHECK_BINARY="pelmar-check.exe"
  PELMAR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(pelmar_windows_test pelmar pelmar-check pelmar-view)
include(GoogleTest)
# Listing the tests starts wine once; the first start in a new prefix takes a while. A test
# that hangs fails after two minutes.
gtest_discover_tests(pelmar_windows_test DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 120
                     TEST_FILTER -*HeldPastTheMinuteOfRetries)
# A run of pelmar.exe or pelmar-view.exe whose file is held open waits out its minute of
# retries before it fails: three minutes leave room for that on a busy machine. They start
# first, beside the others: a test that happens to start the wineserver ends only when the
# server does, and the server stays up as long as these tests.
foreach(test IN ITEMS WindowsRunTest.DisplayFileHeldPastTheMinuteOfRetries
                      WindowsViewTest.APageHeldPastTheMinuteOfRetries)
  add_test(NAME ${test} COMMAND pelmar_windows_test --gtest_filter=${test})
  set_tests_properties(${test} PROPERTIES TIMEOUT 180 COST 1000)
endforeach()

# A generated list of 200,000 lines gives the display file of the shell pipeline, byte for
# byte, on every core the machine has and on one.
if(PELMAR_WINE)
  add_test(NAME windows.LargeListAsThePipeline
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${PELMAR_WINE_PREFIX} WINEDEBUG=-all
            sh ${CMAKE_SOURCE_DIR}/tools/windows_output_test.sh ${PELMAR_WINE}
            $<TARGET_FILE:pelmar>)
  add_test(NAME windows.LargeListAsThePipelineOnOneCore
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${PELMAR_WINE_PREFIX} WINEDEBUG=-all
            "PELMAR_RUNNER=taskset -c 0"
            sh ${CMAKE_SOURCE_DIR}/tools/windows_output_test.sh ${PELMAR_WINE}
            $<TARGET_FILE:pelmar>)
  set_tests_properties(windows.LargeListAsThePipeline windows.LargeListAsThePipelineOnOneCore
                       PROPERTIES TIMEOUT 120)
endif()

# The programs on a console: wine on a pseudo-terminal (a tmux pane) gives them one.
if(PELMAR_WINE)
  add_test(NAME windows.Console
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${PELMAR_WINE_PREFIX} WINEDEBUG=-all
            sh ${CMAKE_SOURCE_DIR}/tools/windows_console_test.sh ${PELMAR_WINE}
            $<TARGET_FILE_DIR:pelmar> ${CMAKE_SOURCE_DIR})
  set_tests_properties(windows.Console PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()

# The Windows zip made of this tree (tools/package_windows.sh) holds what it should, and
# its programs, unzipped, run the example under wine.
if(PELMAR_WINE)
  add_test(NAME windows.PackageZip
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${PELMAR_WINE_PREFIX} WINEDEBUG=-all
            sh ${CMAKE_SOURCE_DIR}/tools/package_windows_test.sh $<TARGET_FILE_DIR:pelmar>
            ${CMAKE_SOURCE_DIR} ${PELMAR_WINE} ${CMAKE_OBJDUMP})
  set_tests_properties(windows.PackageZip PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
endif()

# Two clones of the checkout, built and packed at two other paths, give the zip of this tree
# byte for byte (a few minutes: two builds of the programs).
add_test(NAME windows.PackageZipIsTheSameFromTwoClones
  COMMAND sh ${CMAKE_SOURCE_DIR}/tools/package_windows_repro_test.sh ${CMAKE_SOURCE_DIR}
          $<TARGET_FILE_DIR:pelmar>)
set_tests_properties(windows.PackageZipIsTheSameFromTwoClones PROPERTIES
  TIMEOUT 900 SKIP_RETURN_CODE 77 COST 900)
