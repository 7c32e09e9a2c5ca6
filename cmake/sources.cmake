# The program's code, by folder, in the order the includes go (each folder uses only those
# above it): the one list that the main build and the fuzz build both compile. Paths are
# relative to the top of the source tree. The host layer (the platform seam) has one
# implementation per platform, picked here: POSIX, or Windows (built with mingw-w64); the
# run's file rules above it (src/files) are the same on every host.
if(WIN32)
  set(PELMAR_PLATFORM win32)
else()
  set(PELMAR_PLATFORM posix)
endif()
set(PELMAR_CORE_SOURCES
  src/host/host_file.cc
  src/host/host_file_${PELMAR_PLATFORM}.cc
  src/host/aligned_buffer_${PELMAR_PLATFORM}.cc
  src/host/write_all_${PELMAR_PLATFORM}.cc
  src/host/console_${PELMAR_PLATFORM}.cc
  src/host/process_${PELMAR_PLATFORM}.cc
  src/host/user_files_${PELMAR_PLATFORM}.cc
  src/host/tool_hints_${PELMAR_PLATFORM}.cc
  src/files/trust.cc
  src/files/directory_listings.cc
  src/files/file_name.cc
  src/files/lock_file.cc
  src/files/run_files.cc
  src/files/file_replacement.cc
  src/threads/parallel.cc
  src/threads/ordered_writer.cc
  src/threads/chunk_round.cc
  src/text/cp437.cc
  src/text/line_reader.cc
  src/text/line_writer.cc
  src/text/text_pieces.cc
  src/config/config.cc
  src/select/area_matcher.cc
  src/select/select.cc
  src/sort/block_gathering.cc
  src/sort/sort_keys.cc
  src/sort/sort_step.cc
  src/sort/splitters.cc
  src/sort/work_file_reading.cc
  src/stage/record_file.cc
  src/stage/stage.cc
  src/display/display_writer.cc
  src/display/frame.cc
  src/display/pagination.cc
  src/run/command_line.cc
  src/run/run.cc
)
if(WIN32)
  list(APPEND PELMAR_CORE_SOURCES src/host/wide_text_win32.cc)
endif()
