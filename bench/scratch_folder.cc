/*
 * Gives each benchmark a temporary current directory and the input to put in it, aborting on a
 * failed setup rather than letting a benchmark measure missing data.
 */
#include "bench/scratch_folder.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/board_list_gen.h"

namespace pelmar::bench {

ScratchFolder::ScratchFolder() {
  previous_ = std::filesystem::current_path().string();
  std::string pattern = (std::filesystem::temp_directory_path() / "pelmar-bench-XXXXXX").string();
  // Replaces the six X characters in place, so the path is only known, and copied, after this
  // call.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror(pattern.c_str());
    std::abort();
  }
  path_ = pattern;
  std::filesystem::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Leaves the folder before deleting it. The error_code overloads keep failures from throwing out
  // of the destructor.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checked after the close, which also reports a failed final flush.
  if (!out) {
    std::perror(path.c_str());
    std::abort();
  }
}

std::vector<std::string> BoardLines(std::uint64_t count) {
  BoardListGenerator generator(kDefaultStart);
  std::vector<std::string> lines(static_cast<std::size_t>(count));
  for (std::string& line : lines) generator.AppendLine(line);
  return lines;
}

std::string DosText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return text;
}

}  // namespace pelmar::bench
