// The configuration reader on any PELMAR.CFG: it yields the first two lines and the area
// list built from the rest, or fails with "Input past end of file" when there are fewer
// than two lines; either way no file stays open.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/config.h"
#include "host/run_error.h"
#include "text_model.h"
#include "work_folder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pelmar::fuzz::EnterWorkFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  pelmar::fuzz::WriteWorkFile("PELMAR.CFG", bytes);
  const auto lines = pelmar::fuzz::ModelLines(bytes);
  const int descriptors = pelmar::fuzz::OpenDescriptors();
  try {
    pelmar::RunFiles files;
    const pelmar::Configuration config = pelmar::ReadConfiguration(files);
    FUZZ_CHECK(lines.size() >= 2, "a file of fewer than two lines is refused");
    const pelmar::fuzz::ModelConfig expected = pelmar::fuzz::ModelConfiguration(lines);
    FUZZ_CHECK(config.board_list == expected.board_list, "the board list is line 1");
    FUZZ_CHECK(config.base_name == expected.base_name, "the base name is line 2");
    FUZZ_CHECK(config.area_list == expected.area_list, config.area_list);
  } catch (const pelmar::RunError& error) {
    FUZZ_CHECK(lines.size() < 2, error.text);
    FUZZ_CHECK(error.text == "Input past end of file", error.text);
    FUZZ_CHECK(
        error.place.file == pelmar::FileRole::kConfig && error.place.op == pelmar::FileOp::kRead,
        "the place names PELMAR.CFG and the read");
  }
  FUZZ_CHECK(pelmar::fuzz::OpenDescriptors() == descriptors, "no file stays open");
  return 0;
}
