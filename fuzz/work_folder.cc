/*
 * Gives the fuzz targets a temporary current directory and plain file helpers that work in it by
 * relative name. EnterWorkFolder() has to run first, since the other helpers act on whatever
 * directory is current. The folder's path is kept in one static string, which the exit handler
 * reads to remove it.
 */
#include "work_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pelmar::fuzz {
namespace {

namespace fs = std::filesystem;

std::string& WorkFolder() {
  static std::string folder;
  return folder;
}

// Runs at exit, where an exception would end the process, so errors go into a code that is
// dropped.
void RemoveWorkFolder() {
  std::error_code ignored;
  if (!WorkFolder().empty()) fs::remove_all(WorkFolder(), ignored);
}

}  // namespace

void Fail(const char* file, int line, const char* condition, std::string_view message) {
  std::fprintf(stderr, "%s:%d: %s does not hold: %.*s\n", file, line, condition,
               static_cast<int>(message.size()), message.data());
  // Abort skips the exit handlers, so the work folder remains after a failed check.
  std::abort();
}

void EnterWorkFolder() {
  // mkdtemp() overwrites the six X in place, so it needs this writable string.
  std::string pattern = (fs::temp_directory_path() / "pelmar-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Fail(__FILE__, __LINE__, "mkdtemp", pattern);
  WorkFolder() = pattern;
  fs::current_path(pattern);
  // Registered after WorkFolder() has built its static string, so the handler runs before that
  // string is destroyed.
  std::atexit(RemoveWorkFolder);
}

void EmptyWorkFolder() {
  for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
}

void WriteWorkFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing writes out what is still buffered, so the stream is tested only afterwards.
  out.close();
  if (!out) Fail(__FILE__, __LINE__, "write", name);
}

std::optional<std::string> ReadWorkFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> WorkFiles() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

int OpenDescriptors() {
  int count = 0;
  // The descriptor that reads this directory is counted as well, in every call alike, so two
  // results can be compared.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

}  // namespace pelmar::fuzz
