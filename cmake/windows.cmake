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
  src/host/windows_file_name_test.cc
  src/text/line_reader_test.cc
  src/text/text_pieces_test.cc
  src/config/config_test.cc
  src/select/select_test.cc
  src/select/area_matcher_test.cc
  src/stage/stage_test.cc
  src/display/frame_test.cc
  src/display/pagination_test.cc
  src/run/windows_e2e_test.cc
)
target_link_libraries(pelmar_windows_test PRIVATE pelmar_core GTest::gtest GTest::gtest_main)
target_compile_definitions(pelmar_windows_test PRIVATE
  PELMAR_BINARY="pelmar.exe"
  PELMAR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(pelmar_windows_test pelmar pelmar-check)
include(GoogleTest)
# Listing the tests starts wine once; the first start in a new prefix takes a while. A test
# that hangs fails after two minutes.
gtest_discover_tests(pelmar_windows_test DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 120)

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
