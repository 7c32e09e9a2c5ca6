/*
 * Carries bytes between tests and files unchanged, cleans up the temporary folder, and builds and
 * takes apart the texts a run reads and writes. Files are opened in binary mode, so that CR, LF
 * and Ctrl-Z pass as they stand on every host. Report() and ReportLine() both rely on the layout
 * around kPlainTitle and have to change together.
 */
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pelmar::testing {
namespace {

// Paths in the tests are UTF-8 on every host (Windows would read a narrow path in its ANSI
// code page).
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  // Leaves the folder before removing it, as some hosts refuse to remove a current directory.
  // Errors go to `ignored`, because a destructor must not throw.
  std::filesystem::current_path(previous_, ignored);
  if (!path_.empty()) {
    // Tests may leave folders without write or search permission behind.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ignored)) {
      // Symlinks are passed over: permissions() follows them and would change a folder outside
      // this tree.
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    std::filesystem::remove_all(path_, ignored);
  }
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write error that shows only then still fails the check.
  out.close();
  ASSERT_TRUE(out) << "cannot write " << path;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> ListFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(PathOf(dir))) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string DosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string Report(std::string_view line) {
  return std::string(kPlainTitle) + "\r\n" + std::string(line) + "\r\n";
}

std::string ReportLine(std::string_view output) {
  // kPlainTitle has a CR LF of its own; the 2 skips the one Report() adds after it. Report("X") is
  // 5 bytes longer than the title: less 2 in front and 2 behind, 1 byte is left.
  const std::size_t from = kPlainTitle.size() + 2;
  if (output.size() < from + 2) return {};
  return std::string(output.substr(from, output.size() - from - 2));
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    lines.emplace_back(text.substr(0, end));
    // Both limits matter for a last piece without "\n": for "B", find() gives npos, `end` becomes
    // 1, and 1 byte is removed, not 2.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

std::string MakeExampleDisplayFile() {
  for (const auto& entry : std::filesystem::directory_iterator(PathOf(SourceFile("example")))) {
    std::filesystem::copy_file(entry.path(), entry.path().filename());
  }
  RunResult result = RunPelmar();
  EXPECT_EQ(result.exit_code, 0) << "pelmar on the example wrote:\n" << result.output;
  std::string name = "SUPPORT.BBS";
  EXPECT_TRUE(std::filesystem::exists(name)) << "pelmar wrote no " << name;
  return name;
}

}  // namespace pelmar::testing
